/*
 * Checks how numbers are worded, as counts with their noun and as seconds, by comparing whole
 * texts.
 */
#include <string>

#include <gtest/gtest.h>

#include <tools/korvalith/common/english_counts.h>

namespace korvalith::test {
namespace {

using namespace korvalith::tool;

TEST(EnglishCounts, OneTakesTheSingularEveryOtherCountThePlural)
{
    EXPECT_EQ(counted(0, "message"), "0 messages");
    EXPECT_EQ(counted(1, "message"), "1 message");
    EXPECT_EQ(counted(2, "device agent"), "2 device agents");
    EXPECT_EQ(counted(1, "more time"), "1 more time");
    // An irregular plural is passed as the third argument.
    EXPECT_EQ(counted(3, "entry", "entries"), "3 entries");
}

TEST(EnglishCounts, SecondsShowTheDecimalsTheyNeed)
{
    // At most three decimals remain: 1.2344 becomes 1.234, and 0.0004 rounds to a plain 0.
    const struct { double seconds; std::string text; } cases[] = {
        {14, "14 s"}, {0.5, "0.5 s"}, {1.25, "1.25 s"}, {1.2344, "1.234 s"}, {0.0004, "0 s"}, {120, "120 s"},
    };
    for (const auto& c: cases)
        EXPECT_EQ(secondsText(c.seconds), c.text) << c.seconds;
}

} // namespace
} // namespace korvalith::test
