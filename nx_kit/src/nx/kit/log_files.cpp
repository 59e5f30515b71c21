#include "log_files.h"

#include <system_error>

namespace nx::kit {

namespace {

constexpr std::string_view kNumberPlaceholder = "%d";

} // namespace

LogFiles::LogFiles(std::filesystem::path directory) noexcept:
    m_directory(std::move(directory))
{
    try
    {
        rotate();
        open();
    }
    catch (...)
    {
        // Out of memory while building a path: go on without a log file.
    }
}

std::ostream* LogFiles::stream() noexcept
{
    return m_file.is_open() ? &m_file : nullptr;
}

void LogFiles::writeLine(std::string_view text) noexcept
{
    try
    {
        std::string line;
        line.reserve(text.size() + 1);
        line.append(text);
        line.push_back('\n');

        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_file.is_open())
            return;
        m_file.write(line.data(), static_cast<std::streamsize>(line.size()));
        m_file.flush();
    }
    catch (...)
    {
    }
}

std::string LogFiles::fileName(int number)
{
    std::string name(kNameFormat);
    name.replace(name.find(kNumberPlaceholder), kNumberPlaceholder.size(), std::to_string(number));
    return name;
}

std::filesystem::path LogFiles::filePath(int number) const
{
    return m_directory / fileName(number);
}

void LogFiles::rotate() const
{
    // Each step runs whatever became of the previous one.
    std::error_code ignored;
    std::filesystem::remove(filePath(kFileCount - 1), ignored);
    for (int number = kFileCount - 2; number >= 0; --number)
        std::filesystem::rename(filePath(number), filePath(number + 1), ignored);
}

void LogFiles::open()
{
    // A text file, so that its lines end as the platform's tools expect ("\r\n" on Windows). Other
    // processes may read and write the file while it is open: POSIX never locks it, and the
    // Windows C runtimes (MSVC's and the MinGW one's) open streams with the share mode deny-none.
    m_file.open(filePath(0), std::ios::out | std::ios::trunc);
}

} // namespace nx::kit
