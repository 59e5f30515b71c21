/*
 * Turns one frame into one printed line in a single pass over its bytes. Line feed, carriage
 * return and backslash are escaped in both modes, and the terminal rules come on top when asked
 * for.
 */
#include "message_line.h"

namespace korvalith::tool {

namespace {

constexpr unsigned char kDelete = 0x7F;
/** U+0080 to U+009F in UTF-8: this lead byte, then a byte of this range. */
constexpr unsigned char kC1LeadByte = 0xC2;
constexpr unsigned char kC1First = 0x80;
constexpr unsigned char kC1Last = 0x9F;

bool steersATerminal(unsigned char byte)
{
    return (byte < 0x20 && byte != '\t') || byte == kDelete;
}

void appendHexEscape(std::string& line, unsigned char byte)
{
    constexpr char kDigits[] = "0123456789abcdef";
    line += "\\x";
    line += kDigits[byte >> 4];
    line += kDigits[byte & 0x0F];
}

} // namespace

std::string messageLine(std::string_view frame, ControlBytes controlBytes)
{
    const bool escapeControls = controlBytes == ControlBytes::Escaped;
    std::string line;
    line.reserve(frame.size() + 1);
    for (std::size_t i = 0; i < frame.size(); ++i)
    {
        const auto byte = static_cast<unsigned char>(frame[i]);
        switch (byte)
        {
            // Here continue moves the for loop to the next byte, so an escaped byte never reaches
            // the checks below.
            case '\n': line += "\\n"; continue;
            case '\r': line += "\\r"; continue;
            case '\\': line += "\\\\"; continue;
            default: break;
        }
        if (escapeControls && steersATerminal(byte))
        {
            appendHexEscape(line, byte);
        }
        else if (escapeControls && byte == kC1LeadByte && i + 1 < frame.size()
            && static_cast<unsigned char>(frame[i + 1]) >= kC1First
            && static_cast<unsigned char>(frame[i + 1]) <= kC1Last)
        {
            // Both bytes go out as escapes, C2 9B as \xc2\x9b, and ++i consumes the second. C2 A9
            // is printable text and passes through unchanged.
            appendHexEscape(line, byte);
            appendHexEscape(line, static_cast<unsigned char>(frame[++i]));
        }
        else
        {
            line += frame[i];
        }
    }
    line += '\n';
    return line;
}

} // namespace korvalith::tool
