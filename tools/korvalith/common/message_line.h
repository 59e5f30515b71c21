#pragma once

#include <string>
#include <string_view>

namespace korvalith::tool {

/**
 * A relayed message as `korvalith tap` prints it: one frame, one line. A line feed becomes \n, a
 * carriage return \r and the backslash itself \\, so that every printed line reads back as
 * exactly one frame. For a terminal the bytes that would steer it are escaped as well, as \xHH
 * each: the other C0 controls but the tab (ESC and with it every escape sequence, BEL,
 * backspace), DEL, and the C1 controls as UTF-8 writes them (U+0080 to U+009F, two bytes). A plain
 * function; any thread may call it.
 */
enum class ControlBytes
{
    AsTheyCame, //< for a pipe or a file: every other byte as it came
    Escaped, //< for a terminal
};

/** The frame's line, with its line feed. */
std::string messageLine(std::string_view frame, ControlBytes controlBytes);

} // namespace korvalith::tool
