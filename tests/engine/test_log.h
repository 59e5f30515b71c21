#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvalith::test {

/**
 * The lines that the code under test writes to the real log file from now on.
 *
 * The first one made in a process moves the process into a folder of its own, named after the
 * running test, and opens the log there: tests that ctest runs at the same time would otherwise
 * rotate each other's log files away.
 */
class TestLog
{
public:
    using Lines = std::vector<std::string>;

    TestLog();

    /** The lines written since this object was made. */
    Lines lines() const;

    std::size_t count(std::string_view part) const;

    /** Waits until a line equal to the text is there; true if it came within the timeout. */
    bool waitForLine(std::string_view line, std::chrono::milliseconds timeout) const;

    /** Waits until a line ends with the text; the whole line, or nothing after the timeout. */
    std::optional<std::string> waitForLineEndingWith(
        std::string_view end, std::chrono::milliseconds timeout) const;

    static const std::filesystem::path& file();

private:
    std::optional<std::string> waitFor(
        const std::function<bool(const std::string&)>& matches,
        std::chrono::milliseconds timeout) const;

private:
    std::size_t m_firstLine = 0;
};

bool endsWith(std::string_view text, std::string_view end);
bool startsWith(std::string_view text, std::string_view start);

} // namespace korvalith::test
