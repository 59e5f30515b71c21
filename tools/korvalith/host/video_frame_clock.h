#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace korvalith::tool {

/** The time on the wall clock in microseconds since the epoch: what a camera stamps on its frames. */
std::int64_t wallClockUs();

/**
 * Plays a camera's frame rate: on a thread of its own, a tick is due every interval from the
 * start, and the n-th tick that runs (n from 0) carries the timestamp first + n * interval. While
 * paused the due ticks are skipped; a tick that comes late by a whole interval or more is skipped
 * too, so that a slow tick does not make the next ones come in a burst.
 */
class VideoFrameClock
{
public:
    using Tick = std::function<void(std::int64_t timestampUs)>;

    /** Throws std::invalid_argument for an interval that is not positive. */
    VideoFrameClock(std::chrono::milliseconds interval, std::int64_t firstTimestampUs, bool running, Tick tick);
    /** Returns after the last tick has finished. */
    ~VideoFrameClock();
    VideoFrameClock(const VideoFrameClock&) = delete;
    VideoFrameClock& operator=(const VideoFrameClock&) = delete;

    void setRunning(bool running);
    bool running() const;

private:
    using Clock = std::chrono::steady_clock;

    void run();

    const std::chrono::milliseconds m_interval;
    const std::int64_t m_firstTimestampUs;
    const Tick m_tick;
    const Clock::time_point m_start = Clock::now();
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_running;
    bool m_stopRequested = false;
    std::thread m_thread; //< last: starts once everything above is set
};

} // namespace korvalith::tool
