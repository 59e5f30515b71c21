/*
 * Reads the real log file back, so that tests can check what was printed. Each TestLog remembers
 * how many lines the file had when it was made and shows only those after them. Nothing is cached:
 * a query reads the whole file again, and the waiting calls repeat that until a line matches or
 * the deadline has passed.
 */
#include "test_log.h"

#include <algorithm>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include <nx/kit/debug.h>
#include <nx/kit/log_files.h>

namespace korvalith::test {

namespace {

using namespace std::chrono_literals;

constexpr auto kPollInterval = 20ms;

std::filesystem::path openLogInFolderOfThisTest()
{
    // Null while no test is running, for example during static initialisation.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string folder =
        test ? std::string(test->test_suite_name()) + "." + test->name() : "outside_tests";

    const std::filesystem::path directory = std::filesystem::current_path() / folder;
    std::filesystem::create_directories(directory);
    // This must come before the first access to the stream, and it changes how the whole process
    // resolves relative paths from here on.
    std::filesystem::current_path(directory);

    // The first access rotates the files and opens the current one in the working directory.
    nx::kit::debug::stream();
    return directory / nx::kit::LogFiles::fileName(0);
}

TestLog::Lines readLines(const std::filesystem::path& path)
{
    TestLog::Lines lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TestLog::TestLog(): m_firstLine(readLines(file()).size())
{
}

const std::filesystem::path& TestLog::file()
{
    // The static makes the move happen once per process, so later tests in the same process keep
    // the first one's folder and file.
    static const std::filesystem::path path = openLogInFolderOfThisTest();
    return path;
}

TestLog::Lines TestLog::lines() const
{
    Lines all = readLines(file());
    // The minimum keeps the erase in range if the file has become shorter: with 5 lines to skip
    // and 3 present, all 3 go and the result is empty.
    all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(m_firstLine, all.size())));
    return all;
}

std::size_t TestLog::count(std::string_view part) const
{
    const Lines all = lines();
    return static_cast<std::size_t>(std::count_if(all.begin(), all.end(),
        [part](const std::string& line) { return line.find(part) != std::string::npos; }));
}

bool TestLog::waitForLine(std::string_view line, std::chrono::milliseconds timeout) const
{
    return waitFor([line](const std::string& candidate) { return candidate == line; }, timeout)
        .has_value();
}

std::optional<std::string> TestLog::waitForLineEndingWith(
    std::string_view end, std::chrono::milliseconds timeout) const
{
    return waitFor([end](const std::string& candidate) { return endsWith(candidate, end); }, timeout);
}

std::optional<std::string> TestLog::waitFor(
    const std::function<bool(const std::string&)>& matches, std::chrono::milliseconds timeout) const
{
    // The file is read before the deadline is checked, so even a timeout of zero gets one look.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        const Lines all = lines();
        const auto found = std::find_if(all.begin(), all.end(), matches);
        if (found != all.end())
            return *found;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(kPollInterval);
    }
}

bool endsWith(std::string_view text, std::string_view end)
{
    // The size is compared first because a longer end would make the offset wrap around, and
    // substr() would throw.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool startsWith(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

} // namespace korvalith::test
