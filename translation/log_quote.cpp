#include "log_quote.h"

#include <protocol/log_labels.h>

namespace nx::vms_server_plugins::analytics::sample {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

/**
 * The length of the valid UTF-8 sequence that starts the text, or 0 when it starts with a byte of
 * none: no overlong form, no surrogate, nothing above U+10FFFF.
 */
std::size_t utf8SequenceLength(std::string_view text)
{
    // The text must not be empty, as its first byte is read unchecked; quoteForLog() calls this
    // only while bytes are left.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;

    std::size_t length = 0;
    // The full continuation range, which some lead bytes narrow: E0 80 80 fails because 80 is
    // below A0.
    unsigned char secondMin = 0x80;
    unsigned char secondMax = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        if (lead == 0xE0)
            secondMin = 0xA0; //< overlong below
        else if (lead == 0xED)
            secondMax = 0x9F; //< surrogates above
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        if (lead == 0xF0)
            secondMin = 0x90;
        else if (lead == 0xF4)
            secondMax = 0x8F;
    }
    else
        return 0;

    // The size test comes first so that byte(1) is not read past the end. A character cut off at
    // the end, such as E2 82, gives 0 and is logged as \xE2\x82.
    if (text.size() < length || byte(1) < secondMin || byte(1) > secondMax)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
    {
        if (!isContinuation(byte(i)))
            return 0;
    }
    return length;
}

} // namespace

std::string quoteForLog(std::string_view text)
{
    std::string quoted;
    std::size_t taken = 0;
    while (taken < text.size())
    {
        const std::string_view rest = text.substr(taken);
        const std::size_t length = utf8SequenceLength(rest);
        // The bound counts input bytes, not written ones: with 255 taken, a two-byte character
        // would make 257 and ends the loop, while a broken byte counts 1 though it is written as
        // four characters.
        if (taken + (length == 0 ? 1 : length) > kMaxQuotedBytes)
            break;
        if (length == 0)
        {
            const auto byte = static_cast<unsigned char>(rest[0]);
            quoted += "\\x";
            quoted += kHexDigits[byte >> 4];
            quoted += kHexDigits[byte & 0x0F];
            taken += 1;
        }
        else
        {
            quoted.append(rest.data(), length);
            taken += length;
        }
    }
    if (taken < text.size())
        quoted += "... (" + std::to_string(text.size() - taken) + " bytes left out)";
    return quoted;
}

std::string exceptionTextForLog(std::string_view what)
{
    const auto quote = what.find(kParserQuote);
    if (quote == std::string_view::npos)
        return quoteForLog(what);
    const auto pieceBegin = quote + kParserQuote.size();
    return quoteForLog(what.substr(0, pieceBegin)) + quoteForLog(what.substr(pieceBegin));
}

} // namespace nx::vms_server_plugins::analytics::sample
