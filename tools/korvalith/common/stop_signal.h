#pragma once

#include <csignal>
#include <cstddef>
#include <iterator>

namespace korvalith::tool {

/**
 * Notes SIGINT and SIGTERM, and on Windows Ctrl+C and Ctrl+Break of the console, for a loop that
 * polls with a timeout, so that it can finish cleanly. While an instance lives, those no longer
 * end the process; the previous handlers come back when it is destroyed. One instance at a time.
 */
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
    struct Previous
    {
        int signal;
        Handler handler;
    };

    /**
     * The C++ standard's signal(). On Windows the console's events are taken by a console control
     * handler of their own besides: the C runtime turns Ctrl+Break into SIGBREAK in some runtimes
     * only (not in Wine's), and the console's default handler ends the process at once.
     */
    static constexpr int kStopSignals[] = {SIGINT, SIGTERM};
    static constexpr std::size_t kStopSignalCount = std::size(kStopSignals);

    Previous m_previous[kStopSignalCount];
};

} // namespace korvalith::tool
