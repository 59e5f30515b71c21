/*
 * Checks ExceptionLineLimit with time points passed in: admit() lets a fixed number of lines
 * through per second and counts the others, and the count is collected with takeLeftOut() once
 * that second is over, or with takeAllLeftOut() at any time.
 */
#include <chrono>

#include <gtest/gtest.h>

#include <device_agent/exception_line_limit.h>

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;
using namespace std::chrono_literals;
using Clock = ExceptionLineLimit::Clock;

const Clock::time_point kStart = Clock::time_point{} + 1h;

/** How many of `lines` lines at `at` the limit admits. */
int admitted(ExceptionLineLimit& limit, int lines, Clock::time_point at)
{
    int count = 0;
    for (int i = 0; i < lines; ++i)
        count += limit.admit(at) ? 1 : 0;
    return count;
}

TEST(ExceptionLineLimit, WritesFiftyASecondAndCountsTheRestOnceTheSecondIsOver)
{
    ExceptionLineLimit limit;
    EXPECT_EQ(admitted(limit, 30, kStart), 30);
    // 30 lines are already used up, so 20 of these 70 fit and 50 are left out.
    EXPECT_EQ(admitted(limit, 70, kStart + 999ms), 20);
    EXPECT_EQ(limit.takeLeftOut(kStart + 999ms), 0U) << "the second is not over";

    EXPECT_EQ(limit.takeLeftOut(kStart + 1s), 50U);
    EXPECT_EQ(limit.takeLeftOut(kStart + 1s), 0U) << "taken once";
    EXPECT_EQ(admitted(limit, 60, kStart + 1500ms), 50) << "a new second from its first line";
    // This second began at 1500 ms with its first line, so its 10 left-out lines are due at 2500
    // ms, not at 2 s.
    EXPECT_EQ(limit.takeLeftOut(kStart + 2s), 0U);
    EXPECT_EQ(limit.takeLeftOut(kStart + 2500ms), 10U);
}

TEST(ExceptionLineLimit, AFinalTakeGetsWhatIsLeftOutAtOnce)
{
    ExceptionLineLimit limit(2);
    EXPECT_EQ(admitted(limit, 5, kStart), 2);
    EXPECT_EQ(limit.takeAllLeftOut(), 3U);
    EXPECT_EQ(limit.takeAllLeftOut(), 0U);
    // The final take has emptied the count, so nothing is reported a second time.
    EXPECT_EQ(limit.takeLeftOut(kStart + 10s), 0U);
}

} // namespace
} // namespace korvalith::test
