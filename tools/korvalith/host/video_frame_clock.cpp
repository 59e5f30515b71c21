/*
 * Runs the tick callback on a thread of its own against a fixed schedule, start + k * interval, so
 * that delays do not add up. The pause and stop flags are shared with the callers under the mutex.
 */
#include "video_frame_clock.h"

#include <stdexcept>
#include <utility>

namespace korvalith::tool {

std::int64_t wallClockUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
}

VideoFrameClock::VideoFrameClock(
    std::chrono::milliseconds interval, std::int64_t firstTimestampUs, bool running, Tick tick)
    :
    m_interval(interval),
    m_firstTimestampUs(firstTimestampUs),
    m_tick(std::move(tick)),
    m_running(running)
{
    if (interval.count() <= 0)
        throw std::invalid_argument("the frame interval must be positive");
    m_thread = std::thread([this] { run(); });
}

VideoFrameClock::~VideoFrameClock()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopRequested = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void VideoFrameClock::setRunning(bool running)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_running = running;
}

bool VideoFrameClock::running() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

void VideoFrameClock::run()
{
    const std::int64_t intervalUs = std::chrono::microseconds(m_interval).count();
    std::int64_t framesTicked = 0;
    for (std::int64_t k = 0;; ++k)
    {
        // With a 40 ms interval and k = 3, due at 120 ms, arriving here at 210 ms gives 90 ms
        // behind; k moves by 2 to 5, due at 200 ms.
        const auto behind = Clock::now() - (m_start + k * m_interval);
        if (behind >= m_interval)
            k += behind / m_interval;

        bool tickNow = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // True means stop; false means the tick is due.
            if (m_wake.wait_until(lock, m_start + k * m_interval, [this] { return m_stopRequested; }))
                return;
            tickNow = m_running;
        }
        // Called without the lock, so a tick may itself use setRunning(). Skipped ticks do not
        // advance the count, so timestamps continue without a gap after a pause.
        if (tickNow)
            m_tick(m_firstTimestampUs + framesTicked++ * intervalUs);
    }
}

} // namespace korvalith::tool
