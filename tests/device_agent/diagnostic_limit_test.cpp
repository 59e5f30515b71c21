/*
 * Checks how DiagnosticLimit thins out repeated events: the first of a kind is sent at once, later
 * ones are counted, and after a minute a single event stands for them. An event leaves the limit
 * either as the result of occurred() or through takeDue(). Time points are passed in by the tests,
 * so none of them has to wait.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <loop_kit/diagnostic_limit.h>

namespace korvalith::test {

using namespace nx::vms_server_plugins::analytics::sample;

namespace {

enum class Kind { lost, dropped };
using Limit = DiagnosticLimit<Kind, 2, std::string>;
using std::chrono::seconds;

// A fixed start, so every time below reads as seconds after the first event.
const Limit::Clock::time_point kStart{seconds(1000)};

// Writes kind:count:detail, with lost as 0 and dropped as 1, so "0:999:b0" is 999 lost events
// whose first detail was b0.
std::string described(const Limit::Event& event)
{
    return std::to_string(static_cast<int>(event.kind)) + ":" + std::to_string(event.count) + ":" + event.detail;
}

std::vector<std::string> described(const std::vector<Limit::Event>& events)
{
    std::vector<std::string> texts;
    for (const auto& event: events)
        texts.push_back(described(event));
    return texts;
}

} // namespace

TEST(DiagnosticLimit, SendsTheFirstAtOnceThenOneAMinuteStandingForTheRestWithTheFirstDetail)
{
    Limit limit;
    const auto first = limit.occurred(Kind::lost, "a", kStart);
    ASSERT_TRUE(first);
    EXPECT_EQ(described(*first), "0:1:a");

    // A burst within the minute: counted, none sent, nothing due before the minute is over.
    for (int i = 0; i < 999; ++i)
        EXPECT_FALSE(limit.occurred(Kind::lost, "b" + std::to_string(i), kStart + seconds(1)));
    EXPECT_TRUE(limit.takeDue(kStart + seconds(59)).empty());

    EXPECT_EQ(described(limit.takeDue(kStart + seconds(60))), std::vector<std::string>{"0:999:b0"});
    EXPECT_TRUE(limit.takeDue(kStart + seconds(200)).empty()); //< Nothing since.

    // The minute runs from the last event sent, also when it was due rather than occurred.
    EXPECT_FALSE(limit.occurred(Kind::lost, "c", kStart + seconds(100)));
    const auto afterMinute = limit.occurred(Kind::lost, "d", kStart + seconds(120));
    ASSERT_TRUE(afterMinute);
    // The last event went out at 60 seconds, so c at 100 was held back and d at 120 is sent for
    // both. The empty take at 200 has not moved the minute.
    EXPECT_EQ(described(*afterMinute), "0:2:c");
}

TEST(DiagnosticLimit, KeepsEachKindsMinuteApart)
{
    Limit limit;
    ASSERT_TRUE(limit.occurred(Kind::lost, "a", kStart));
    ASSERT_TRUE(limit.occurred(Kind::dropped, "x", kStart + seconds(30)));
    EXPECT_FALSE(limit.occurred(Kind::lost, "b", kStart + seconds(31)));
    EXPECT_FALSE(limit.occurred(Kind::dropped, "y", kStart + seconds(31)));

    // Lost was sent at 0 and is due at 60. Dropped was sent at 30, so y, though already counted,
    // has to wait until 90.
    EXPECT_EQ(described(limit.takeDue(kStart + seconds(60))), std::vector<std::string>{"0:1:b"});
    EXPECT_EQ(described(limit.takeDue(kStart + seconds(90))), std::vector<std::string>{"1:1:y"});
}

} // namespace korvalith::test
