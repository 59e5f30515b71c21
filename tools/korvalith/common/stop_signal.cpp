#include "stop_signal.h"

#include <atomic>

#if defined(_WIN32)
    #include <windows.h>
#endif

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

#if defined(_WIN32)
/**
 * Called on a thread that the system starts for the event; true: handled, the next handler (in the
 * end the default one, which exits) is not called.
 */
BOOL WINAPI noteConsoleStop(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    stopRequested = true;
    return TRUE;
}
#endif

} // namespace

StopSignal::StopSignal()
{
    stopRequested = false;
    for (std::size_t i = 0; i < kStopSignalCount; ++i)
        m_previous[i] = {kStopSignals[i], std::signal(kStopSignals[i], noteStopSignal)};
#if defined(_WIN32)
    SetConsoleCtrlHandler(noteConsoleStop, TRUE);
#endif
}

StopSignal::~StopSignal()
{
#if defined(_WIN32)
    SetConsoleCtrlHandler(noteConsoleStop, FALSE);
#endif
    for (const Previous& previous: m_previous)
        std::signal(previous.signal, previous.handler);
}

bool StopSignal::requested() const
{
    return stopRequested;
}

} // namespace korvalith::tool
