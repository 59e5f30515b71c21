#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace korvalith::tool {

/** One message of a JSON Lines input, with where it came from for diagnostics. */
struct JsonLine
{
    std::string source; //< file name as given, or a name such as "<stdin>"
    std::size_t lineNumber = 0; //< 1-based
    std::string text; //< the line's bytes, without the line break

    std::string location() const { return source + ":" + std::to_string(lineNumber); }
};

/**
 * Reads the messages of a JSON Lines stream: one message per line, taken byte for byte.
 * Skipped: blank lines (nothing but spaces and tabs) and lines whose first byte is '#'.
 * A line may end in "\n" or "\r\n"; the line break is not part of the message.
 */
std::vector<JsonLine> readJsonLines(std::istream& input, const std::string& source);

/** As above, from a file. Throws std::runtime_error naming the file if it cannot be read. */
std::vector<JsonLine> readJsonLinesFile(const std::string& path);

} // namespace korvalith::tool
