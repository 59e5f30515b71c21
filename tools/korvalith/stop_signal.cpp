/*
 * Turns SIGINT and SIGTERM into a flag shared by the whole process, which a loop can poll.
 */
#include "stop_signal.h"

#include <atomic>

namespace korvalith::tool {

namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

void noteStopSignal(int) { stopRequested = true; }

} // namespace

StopSignal::StopSignal()
{
    // Cleared before the handlers are installed: a signal noted for an earlier instance is
    // forgotten, while one arriving just afterwards is kept.
    stopRequested = false;
    m_previousInterruptHandler = std::signal(SIGINT, noteStopSignal);
    m_previousTerminateHandler = std::signal(SIGTERM, noteStopSignal);
}

StopSignal::~StopSignal()
{
    std::signal(SIGINT, m_previousInterruptHandler);
    std::signal(SIGTERM, m_previousTerminateHandler);
}

bool StopSignal::requested() const
{
    return stopRequested;
}

} // namespace korvalith::tool
