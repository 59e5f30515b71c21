#pragma once

#include <csignal>
#include <cstddef>
#include <iterator>

namespace korvalith::tool {

// Notes SIGINT and SIGTERM (and on Windows SIGBREAK, Ctrl+Break) for a loop that polls with a
// timeout, so that it can finish cleanly. While an instance lives, those signals no longer end
// the process; the previous handlers come back when it is destroyed. One instance at a time.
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

    // Only the C++ standard's signal(): Windows' C runtime maps Ctrl+C and Ctrl+Break of the
    // console onto it, so that no platform file is needed.
    static constexpr int kStopSignals[] = {
        SIGINT,
        SIGTERM,
#ifdef SIGBREAK
        SIGBREAK,
#endif
    };
    static constexpr std::size_t kStopSignalCount = std::size(kStopSignals);

    Previous m_previous[kStopSignalCount];
};

} // namespace korvalith::tool
