#include <string>

#include <gtest/gtest.h>

#include <tools/korvalith/common/message_line.h>

namespace korvalith::test {
namespace {

using namespace korvalith::tool;

// Bytes that a peer on the network could send to clear the operator's screen, retitle the
// window, ring the bell or overwrite what was printed before.
TEST(MessageLine, ForATerminalEveryByteThatSteersItIsEscapedAndTheRestStays)
{
    const struct { const char* name; std::string frame; std::string terminal; std::string asTheyCame; } cases[] = {
        {"clear screen", "a\x1b[2Jb", "a\\x1b[2Jb", "a\x1b[2Jb"},
        {"window title", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07", "\x1b]0;owned\x07"},
        {"backspaces", "ok\b\bno", "ok\\x08\\x08no", "ok\b\bno"},
        {"NUL and other C0", std::string("\0\x01\x1f", 3), "\\x00\\x01\\x1f", std::string("\0\x01\x1f", 3)},
        {"DEL", "x\x7fy", "x\\x7fy", "x\x7fy"},
        {"C1 CSI in UTF-8", "\xc2\x9b" "2J", "\\xc2\\x9b2J", "\xc2\x9b" "2J"},
        {"C1 bounds", "\xc2\x80\xc2\x9f", "\\xc2\\x80\\xc2\\x9f", "\xc2\x80\xc2\x9f"},
        {"not C1: U+00A0 and U+00E9", "\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},
        {"a lone lead byte at the end", "x\xc2", "x\xc2", "x\xc2"},
        {"tab stays", "a\tb", "a\tb", "a\tb"},
        {"line breaks and backslash, as always", "a\nb\r\\", "a\\nb\\r\\\\", "a\\nb\\r\\\\"},
        // An escape's own text stays apart from the byte it stands for.
        {"text that looks like an escape", "\\x1b", "\\\\x1b", "\\\\x1b"},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(messageLine(c.frame, ControlBytes::Escaped), c.terminal + "\n");
        EXPECT_EQ(messageLine(c.frame, ControlBytes::AsTheyCame), c.asTheyCame + "\n");
    }
}

} // namespace
} // namespace korvalith::test
