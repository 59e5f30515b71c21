#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

namespace nx::kit::test {

/** A fresh empty directory under the system's temporary folder, removed with its content. */
class TempDirectory
{
public:
    TempDirectory(): m_path(uniquePath()) { std::filesystem::create_directories(m_path); }
    ~TempDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    static std::filesystem::path uniquePath()
    {
        std::random_device random;
        return std::filesystem::temp_directory_path()
            / ("nx_kit_test_" + std::to_string(random()) + "_" + std::to_string(random()));
    }

private:
    const std::filesystem::path m_path;
};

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

} // namespace nx::kit::test
