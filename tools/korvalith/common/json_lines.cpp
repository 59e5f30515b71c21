/*
 * Collects the messages of a JSON Lines stream with their line numbers; the file variant adds the
 * opening and error checks around the same reading loop.
 */
#include "json_lines.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace korvalith::tool {

namespace {

bool isSkipped(const std::string& line)
{
    // A blank line ends the test early, so front() is not called on an empty string.
    return line.find_first_not_of(" \t") == std::string::npos || line.front() == '#';
}

} // namespace

std::vector<JsonLine> readJsonLines(std::istream& input, const std::string& source)
{
    std::vector<JsonLine> lines;
    std::string line;
    for (std::size_t lineNumber = 1; std::getline(input, line); ++lineNumber)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!isSkipped(line))
            lines.push_back({source, lineNumber, line});
    }
    return lines;
}

std::vector<JsonLine> readJsonLinesFile(const std::string& path)
{
    // The error code overload does not throw: a path that does not exist gives false here and is
    // reported by the open check below.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored))
        throw std::runtime_error("cannot read '" + path + "': it is a directory");
    // Binary, so that the bytes of a message reach the caller exactly as they are in the file.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot open '" + path + "': " + std::strerror(errno));
    auto lines = readJsonLines(file, path);
    if (file.bad())
        throw std::runtime_error("cannot read '" + path + "': " + std::strerror(errno));
    return lines;
}

} // namespace korvalith::tool
