#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvalith::tool {

/**
 * Follows a log file that another part of the process writes: each call returns the lines that
 * were completed since the last one. A file that shrank (written anew) is read from its start.
 */
class LogTail
{
public:
    explicit LogTail(std::string path);

    std::vector<std::string> newLines();

private:
    const std::string m_path;
    std::uint64_t m_offset = 0;
    std::string m_partial; //< the start of a line whose break has not been written yet
};

} // namespace korvalith::tool
