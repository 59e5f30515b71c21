/*
 * Checks the text that the debug helpers build and what reaches the log files. The first two
 * suites compare returned strings with tables of cases. The LogStream suite prints in a child
 * process and reads the files in the parent once the child has exited, so results cross over only
 * as files and an exit code. There, number 0 is the current log and number 1 the one before it.
 */
#include <nx/kit/debug.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "print_from_header.h"
#include "file_contents.h"

namespace korvalith::test {
namespace {

using namespace nx::kit;

namespace fs = std::filesystem;

struct FilePrefixCase
{
    // Becomes the last part of the test's name, so it must be unique within its table and made of
    // characters that GoogleTest allows in names.
    const char* name;
    const char* path;
    const char* prefix;
};

// GoogleTest uses this to show the parameter; without it, the struct would be printed as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const FilePrefixCase& c) { return out << c.path; }

class FilePrefix: public ::testing::TestWithParam<FilePrefixCase> {};

TEST_P(FilePrefix, IsTheBaseNameWithoutExtensionInBrackets)
{
    EXPECT_EQ(debug::filePrefix(GetParam().path), GetParam().prefix);
}

// The mixed rows settle which separator counts: after the last forward slash a backslash belongs
// to the name, so /work/odd\name.cpp gives [odd\name]. A dot in a folder starts no extension, and
// of several dots in the name only the last one does.
INSTANTIATE_TEST_SUITE_P(, FilePrefix, ::testing::Values(
    FilePrefixCase{"Slash", "/work/main/plugin/plugin.cpp", "[plugin] "},
    FilePrefixCase{"Backslash", "C:\\work\\main\\engine\\engine.cpp", "[engine] "},
    FilePrefixCase{"MixedEndingInSlash", "C:/work/main\\engine/engine.cpp", "[engine] "},
    FilePrefixCase{"MixedEndingInBackslash", "/work/odd\\name.cpp", "[odd\\name] "},
    FilePrefixCase{"NoExtension", "sdk/Makefile", "[Makefile] "},
    FilePrefixCase{"DotInFolderOnly", "/work/v1.2/uuid", "[uuid] "},
    FilePrefixCase{"SeveralDots", "/work/sdk/device_agent.test.cpp", "[device_agent.test] "},
    FilePrefixCase{"NoFolder", "ptr.h", "[ptr] "},
    FilePrefixCase{"Empty", "", "[] "}),
    [](const auto& info) { return std::string(info.param.name); });

struct AssertionReportCase
{
    const char* name;
    const char* path;
    const char* message;
    const char* report;
};

std::ostream& operator<<(std::ostream& out, const AssertionReportCase& c) { return out << c.path; }

class AssertionReport: public ::testing::TestWithParam<AssertionReportCase> {};

TEST_P(AssertionReport, ShowsThePathFromTheNxFolder)
{
    EXPECT_EQ(debug::assertionReport(GetParam().path, 42, "refCount > 0", GetParam().message),
        GetParam().report);
}

INSTANTIATE_TEST_SUITE_P(, AssertionReport, ::testing::Values(
    AssertionReportCase{"SdkHeader", "/work/main/sdk/src/nx/sdk/helpers/ptr.h", "released twice",
        "\n>>> ASSERTION FAILED: nx/sdk/helpers/ptr.h:42 (refCount > 0) released twice"},
    AssertionReportCase{"InnermostSrcFolder", "/home/src/main/nx_kit/src/nx/kit/debug.cpp", "m",
        "\n>>> ASSERTION FAILED: nx/kit/debug.cpp:42 (refCount > 0) m"},
    AssertionReportCase{"Backslash", "C:\\main\\sdk\\src\\nx\\sdk\\uuid.cpp", "m",
        "\n>>> ASSERTION FAILED: nx\\sdk\\uuid.cpp:42 (refCount > 0) m"},
    AssertionReportCase{"RelativeFromSrc", "src/nx/sdk/uuid.cpp", "m",
        "\n>>> ASSERTION FAILED: nx/sdk/uuid.cpp:42 (refCount > 0) m"},
    AssertionReportCase{"NoSrcFolder", "/work/main/tests/nx_kit/debug_test.cpp", "m",
        "\n>>> ASSERTION FAILED: /work/main/tests/nx_kit/debug_test.cpp:42 (refCount > 0) m"},
    AssertionReportCase{"EmptyMessage", "/x/src/nx/sdk/uuid.cpp", "",
        "\n>>> ASSERTION FAILED: nx/sdk/uuid.cpp:42 (refCount > 0) "}),
    [](const auto& info) { return std::string(info.param.name); });

/**
 * The directory of the running LogStream test, handed to its death test child: where the child is
 * a new run of the program (always on Windows, on Linux with --gtest_death_test_style=threadsafe),
 * it makes a fixture of its own and must write into the parent's directory all the same.
 */
constexpr const char* kParentDirectoryVariable = "KORVALITH_LOG_STREAM_TEST_DIR";

// The fixture asks whether the variable exists, not what it holds. An empty value therefore has to
// remove it, or the next test would take itself for a child.
void setParentDirectory(const std::string& value)
{
#ifdef _WIN32
    _putenv_s(kParentDirectoryVariable, value.c_str()); //< an empty value removes it
#else
    if (value.empty())
        unsetenv(kParentDirectoryVariable);
    else
        setenv(kParentDirectoryVariable, value.c_str(), /*overwrite*/ 1);
#endif
}

/**
 * The log stream exists once per process, so everything that goes through it runs in a child
 * process, inside the test's working directory.
 */
class LogStream: public ::testing::Test
{
protected:
    // A variable that is already set means that this is the child's own run of the program, which
    // takes over the parent's path and owns no directory. The parent makes a fresh directory and
    // publishes its path before any child starts.
    LogStream()
    {
        if (const char* parentDirectory = std::getenv(kParentDirectoryVariable))
        {
            m_path = parentDirectory;
            return;
        }
        m_directory.emplace();
        m_path = m_directory->path();
        setParentDirectory(m_path.string());
    }

    // Only the process that set the variable clears it, so that the next test makes a directory of
    // its own.
    ~LogStream() override
    {
        if (m_directory)
            setParentDirectory("");
    }

    // The callable runs only in the child: what it changes in memory never reaches the parent, and
    // a check inside it has to report failure by exiting with a code other than 0. The working
    // directory is set first because the log opens there on first use.
    template<typename Lines>
    void writeInChild(Lines lines)
    {
        EXPECT_EXIT(
            {
                fs::current_path(m_path);
                lines();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }

    std::string file(int number) const { return readFile(m_path / logFileName(number)); }
    bool exists(int number) const { return fs::exists(m_path / logFileName(number)); }

protected:
    std::optional<TempDirectory> m_directory; //< only in the parent
    fs::path m_path;
};

// Eight threads compete for the first use of the stream. If more than one of them rotated the
// files, the earlier text would move on to number 2, so it must be in number 1 and number 2 must
// not exist.
TEST_F(LogStream, FirstLinesOfManyThreadsRotateOnce)
{
    writeFile(m_path / logFileName(0), "earlier load\n");

    writeInChild(
        []()
        {
            std::atomic<bool> go{false};
            std::vector<std::thread> threads;
            for (int i = 0; i < 8; ++i)
            {
                threads.emplace_back(
                    [&go]()
                    {
                        // Holds each thread back until all eight have been started, so that their
                        // first lines fall close together.
                        while (!go)
                            std::this_thread::yield();
                        debug::printLine("[plugin] first");
                    });
            }
            go = true;
            for (auto& thread: threads)
                thread.join();
            // The stream must also be one and the same for each call, and not null.
            if (debug::stream() != debug::stream() || debug::stream() == nullptr)
                std::exit(1);
        });

    EXPECT_EQ(file(1), "earlier load\n");
    EXPECT_FALSE(exists(2));
    // The threads write equal lines, so their order does not matter, while a lost or mixed-up line
    // changes the text.
    std::string expected;
    for (int i = 0; i < 8; ++i)
        expected += "[plugin] first\n";
    EXPECT_EQ(file(0), expected);
}

// Values follow each other without added spaces, and line breaks inside a value stay as they are.
// The last print repeats the second one, to show that printing from a header in between does not
// change this file's prefix.
TEST_F(LogStream, LinesCarryTheirPrefixAndNothingElse)
{
    writeInChild(
        []()
        {
            NX_PRINT_WITH_PREFIX("[device_{1A2B3C4D..}] ") << "threadFuncZeromqProcess"
                << " recv_msg: " << "{\n  \"a\": 1\n}";
            NX_PRINT << "count:" << 42 << " delta:" << -7;
            printFromHeader();
            NX_PRINT << "count:" << 42 << " delta:" << -7;
        });

    EXPECT_EQ(file(0),
        "[device_{1A2B3C4D..}] threadFuncZeromqProcess recv_msg: {\n  \"a\": 1\n}\n"
        "[debug_test] count:42 delta:-7\n"
        "[print_from_header] from the header\n"
        "[debug_test] count:42 delta:-7\n");
}

/** Groups digits in threes, as the locales of many servers' countries do. */
class DigitGrouping: public std::numpunct<char>
{
protected:
    char do_thousands_sep() const override { return ','; }
    // This is the character of value 3, not the digit. It is the size of the last group and
    // repeats for the groups before it, so 1234567 would read 1,234,567.
    std::string do_grouping() const override { return "\3"; }
};

// Both numbers are long enough to be grouped: a stream that followed the global locale would write
// 9,011 and -1,234,567. The changed locale ends with the child process.
TEST_F(LogStream, IntegersArePlainDecimalWhateverLocaleTheServerSets)
{
    writeInChild(
        []()
        {
            // The locale owns its facets: it takes the pointer and deletes the facet itself.
            std::locale::global(std::locale(std::locale::classic(), new DigitGrouping));
            NX_PRINT_WITH_PREFIX("[engine..}] ") << "settingsReceived" << " m_servicePort:" << 9011;
            NX_PRINT << "delta:" << -1234567;
        });

    EXPECT_EQ(file(0),
        "[engine..}] settingsReceived m_servicePort:9011\n"
        "[debug_test] delta:-1234567\n");
}

// The checks sit on known lines, since their reports name the line.
constexpr int kCheckWithTextMessageLine = __LINE__ + 1;
// The increment sits inside the condition, so the caller can count how often it is evaluated; it
// holds only when the counter was 0 before.
bool checkWithTextMessage(int& evaluations) { return NX_KIT_ASSERT(++evaluations == 1, "first"); }
constexpr int kCheckWithStringMessageLine = __LINE__ + 1;
bool checkWithStringMessage(int& evaluations) { return NX_KIT_ASSERT(++evaluations == 1, std::string("second")); }

TEST_F(LogStream, FailedAssertionIsReportedAndExecutionGoesOn)
{
    writeInChild(
        []()
        {
            // The counter runs 1, 2, 3: the first check holds and the next two fail, which must
            // return false without ending the process. A condition evaluated twice would leave a
            // count above 3.
            int evaluations = 0;
            const bool held = checkWithTextMessage(evaluations);
            const bool failedWithString = checkWithStringMessage(evaluations);
            const bool failedWithText = checkWithTextMessage(evaluations);
            if (!held || failedWithString || failedWithText || evaluations != 3)
                std::exit(1);
        });

    // The path is expected whole, as in the NoSrcFolder case above.
    const std::string path = __FILE__;
    EXPECT_EQ(file(0),
        "[debug_test] \n>>> ASSERTION FAILED: " + path + ":"
            + std::to_string(kCheckWithStringMessageLine) + " (++evaluations == 1) second\n"
        "[debug_test] \n>>> ASSERTION FAILED: " + path + ":"
            + std::to_string(kCheckWithTextMessageLine) + " (++evaluations == 1) first\n");
}

TEST_F(LogStream, UnwritableWorkingDirectoryGivesNoFileAndNoFailure)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows lets no process remove its working directory, and no other keeps root out";
#endif
    // Tests may run as root, where permission bits stop nothing: work in a folder that is gone.
    const fs::path gone = m_path / "gone";
    // Linux lets a process stay in a directory that has been removed, but no file can be created
    // there. The parent makes the folder; the child enters and removes it.
    fs::create_directory(gone);

    // The child starts its work in another folder than writeInChild() would choose, so the steps
    // are written out. Reaching the exit with code 0 proves that printing and a failed assertion
    // do no harm without a stream.
    EXPECT_EXIT(
        {
            fs::current_path(gone);
            fs::remove(gone);
            if (debug::stream() != nullptr)
                std::exit(1);
            debug::printLine("[plugin] lost");
            NX_PRINT << "lost too";
            NX_KIT_ASSERT(false, "lost as well");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");

    // Empty means both that the folder is gone and that no log file was put next to it instead.
    EXPECT_TRUE(fs::is_empty(m_path));
}

} // namespace
} // namespace korvalith::test
