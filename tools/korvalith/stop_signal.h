#pragma once

#include <csignal>

namespace korvalith::tool {

// Notes SIGINT and SIGTERM for a loop that polls with a timeout, so that it can finish cleanly.
// While an instance lives, those signals no longer end the process; the previous handlers come
// back when it is destroyed. One instance at a time.
class StopSignal
{
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    bool requested() const;

private:
    using Handler = void (*)(int);
    Handler m_previousInterruptHandler;
    Handler m_previousTerminateHandler;
};

} // namespace korvalith::tool
