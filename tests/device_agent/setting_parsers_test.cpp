/*
 * Pins down two parsers of setting texts with tables of cases. The flag parser never fails and
 * gives 0 for whatever it does not accept, while the integer parser tells a refused text, nullopt,
 * from a real 0.
 */
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <protocol/setting_parsers.h>

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;

TEST(ParseFlag, OnlyTheExactTextTrueIsOn)
{
    struct Case { std::string text; std::int32_t flag; };
    const Case cases[] = {
        {"true", 1},
        {"false", 0},
        {"True", 0},
        {"TRUE", 0},
        {"1", 0},
        {"true ", 0},
        {" true", 0},
        {std::string("true\0", 5), 0},
        {"", 0},
    };
    for (const Case& c: cases)
        EXPECT_EQ(parseFlag(c.text), c.flag) << '"' << c.text << '"';
}

TEST(ParseInt32Literal, TakesWholeCIntegerLiteralsWithTheirOwnBase)
{
    struct Case { std::string text; std::optional<std::int32_t> value; };
    // The prefix picks the base: 0x1F4 is 256 + 240 + 4 = 500, and 010 is octal, so 8.
    const Case cases[] = {
        {"250", 250},
        {"-250", -250},
        {"+250", 250},
        {" 250", 250},
        {"\t\n250", 250},
        {"0x1F4", 500},
        {"0X1f4", 500},
        {"-0x1F4", -500},
        {"010", 8},
        {"0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"0x7FFFFFFF", 2147483647},
    };
    for (const Case& c: cases)
        EXPECT_EQ(parseInt32Literal(c.text), c.value) << '"' << c.text << '"';
}

TEST(ParseInt32Literal, RefusesAnythingElse)
{
    // 0x80000000 is 2147483648, one above the maximum, and is refused rather than wrapped to a
    // negative number. In the last text the literal is split so that the 1 does not join the \0
    // escape; the length of 5 keeps both.
    const std::string texts[] = {
        "",
        " ",
        "250 ",
        "2.5",
        "abc",
        "250abc",
        "3000000000",
        "2147483648",
        "-2147483649",
        "0x80000000",
        "99999999999999999999",
        "08",
        "0x",
        "- 250",
        std::string("250\0" "1", 5),
    };
    for (const std::string& text: texts)
        EXPECT_EQ(parseInt32Literal(text), std::nullopt) << '"' << text << '"';
}

} // namespace
} // namespace korvalith::test
