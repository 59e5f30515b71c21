#pragma once

#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

namespace nx::kit {

/**
 * The rotating set of log files of one load: file 0 takes the lines of this load, files 1 and up
 * keep those of the previous loads, file 1 the most recent.
 *
 * Creating the set rotates the files once and opens file 0; there is no rotation by size or time.
 * Failures are silent by design: logging must never stop the library, so a file that cannot be
 * moved stays where it is, and without file 0 every line is discarded.
 */
class LogFiles
{
public:
    static constexpr std::string_view kNameFormat = "log_korvalith_%d.log";
    static constexpr int kFileCount = 5;

    /** The name of file `number` of the set: kNameFormat with the number in decimal. */
    static std::string fileName(int number);

    /** An empty directory means the current working directory. */
    explicit LogFiles(std::filesystem::path directory = {}) noexcept;

    LogFiles(const LogFiles&) = delete;
    LogFiles& operator=(const LogFiles&) = delete;

    /** The stream over file 0, or null if it could not be opened. Write lines with writeLine(). */
    std::ostream* stream() noexcept;

    /**
     * Writes the text and a line break as one write under the lock, then flushes, so lines of
     * concurrent threads never interleave. Never throws.
     */
    void writeLine(std::string_view text) noexcept;

private:
    std::filesystem::path filePath(int number) const;
    void rotate() const;
    void open();

private:
    const std::filesystem::path m_directory;
    std::mutex m_mutex;
    std::ofstream m_file;
};

} // namespace nx::kit
