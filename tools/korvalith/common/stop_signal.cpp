#include "stop_signal.h"

#include <atomic>

namespace korvalith::tool {

namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

void noteStopSignal(int signal)
{
    stopRequested = true;
    // Some C runtimes (Windows') reset the handler before calling it: a second signal still stops
    // the loop rather than ending the process.
    std::signal(signal, noteStopSignal);
}

} // namespace

StopSignal::StopSignal()
{
    stopRequested = false;
    for (std::size_t i = 0; i < kStopSignalCount; ++i)
        m_previous[i] = {kStopSignals[i], std::signal(kStopSignals[i], noteStopSignal)};
}

StopSignal::~StopSignal()
{
    for (const Previous& previous: m_previous)
        std::signal(previous.signal, previous.handler);
}

bool StopSignal::requested() const
{
    return stopRequested;
}

} // namespace korvalith::tool
