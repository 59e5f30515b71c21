/*
 * Checks how foreign text is made fit for a log line: bytes that are not valid UTF-8 become \xNN
 * escapes, and text over the bound is cut with a count of what was dropped. The bound is tried
 * first on plain text, then on a parser error, where it covers just the part the parser quotes.
 */
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <translation/log_quote.h>

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;

TEST(LogQuote, KeepsShortValidTextAndMarksBrokenBytes)
{
    struct Case
    {
        std::string text;
        std::string quoted;
    };
    // A broken sequence is escaped byte by byte, while valid characters and text of exactly the
    // bound pass unchanged. "a\xFF" and "b" are separate literals because a hex escape would
    // swallow the b as another digit.
    const Case cases[] = {
        {"", ""},
        {"type must be string, but is number", "type must be string, but is number"},
        {"Z\xC3\xA4hlung \xE2\x82\xAC \xF0\x9F\x98\x80", "Z\xC3\xA4hlung \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {std::string(kMaxQuotedBytes, 'a'), std::string(kMaxQuotedBytes, 'a')},
        {"a\xFF" "b", "a\\xFFb"},
        {"\xC3", "\\xC3"}, //< cut off
        {"\xC0\xAF", "\\xC0\\xAF"}, //< overlong
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"}, //< surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"}, //< above U+10FFFF
        {"\xE2\x82" "x", "\\xE2\\x82x"},
    };
    for (const auto& c: cases)
        EXPECT_EQ(quoteForLog(c.text), c.quoted) << c.text;
}

TEST(LogQuote, QuotesAtMostTheBoundAndNeverCutsACharacter)
{
    // 15 << 20 is 15728640 bytes; less the 256 kept, 15728384 are left out.
    EXPECT_EQ(quoteForLog(std::string(15 << 20, 'x')),
        std::string(kMaxQuotedBytes, 'x') + "... (15728384 bytes left out)");

    // The two-byte character that would end at byte 257 is left out whole.
    const std::string text = std::string(kMaxQuotedBytes - 1, 'x') + "\xC3\xA4" "y";
    // The text has 255 + 2 + 1 = 258 bytes. Keeping 255 leaves 3 out, including the final y, which
    // does not move up into the free byte.
    EXPECT_EQ(quoteForLog(text), std::string(kMaxQuotedBytes - 1, 'x') + "... (3 bytes left out)");
}

TEST(LogQuote, BoundsTheParsersQuoteAndKeepsWhatItSaysBeforeIt)
{
    const std::string head = "[json.exception.parse_error.101] parse error at line 1, column 3: syntax error "
        "while parsing value - invalid literal; last read: '";
    EXPECT_EQ(exceptionTextForLog(head + "tru'"), head + "tru'");
    // The bound does not count the head. The quote is 1000 characters plus the closing mark, so
    // 1001 - 256 = 745 bytes go.
    EXPECT_EQ(exceptionTextForLog(head + std::string(1000, '"') + "'"),
        head + std::string(kMaxQuotedBytes, '"') + "... (745 bytes left out)");
}

} // namespace
} // namespace korvalith::test
