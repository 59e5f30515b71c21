#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

#include <protocol/log_labels.h>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * How many " exception: " lines a camera writes a second. A sender of broken messages could
 * otherwise fill the disk; a camera's ordinary losses stay far below this.
 */
inline constexpr std::size_t kExceptionLinesPerSecond = 50;

/**
 * The exception lines of one camera that may be written: at most kExceptionLinesPerSecond in a
 * second, counted from the first line of the second. The others are counted, and the count is
 * taken once that second is over. The caller passes the time; nothing here reads a clock or
 * writes a line.
 */
class ExceptionLineLimit
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr Clock::duration kWindow = std::chrono::seconds(1);

    explicit ExceptionLineLimit(std::size_t linesPerWindow = kExceptionLinesPerSecond):
        m_linesPerWindow(linesPerWindow)
    {
    }

    /**
     * Whether a line may be written at `now`; if not, it is counted as left out. Take the count
     * of an earlier second first (takeLeftOut()), or it joins the new second's count.
     */
    bool admit(Clock::time_point now);

    /** The lines left out, once the second in which they were is over; 0 before, and after. */
    std::size_t takeLeftOut(Clock::time_point now);

    /** The lines left out so far, whether or not their second is over. */
    std::size_t takeAllLeftOut();

private:
    const std::size_t m_linesPerWindow;
    bool m_windowOpen = false;
    Clock::time_point m_windowStart;
    std::size_t m_written = 0;
    std::size_t m_leftOut = 0;
};

} // namespace nx::vms_server_plugins::analytics::sample
