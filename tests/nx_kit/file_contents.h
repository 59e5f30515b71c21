#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <temp_directory.h>

namespace korvalith::test {

/** The file as a text file: on Windows its "\r\n" line breaks read as "\n". */
inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

inline std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

inline void writeFile(const std::filesystem::path& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

/** The name of log file N, spelled out here rather than taken from the code under test. */
inline std::string logFileName(int number)
{
    return "log_korvalith_" + std::to_string(number) + ".log";
}

} // namespace korvalith::test
