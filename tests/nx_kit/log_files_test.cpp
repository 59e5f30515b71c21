/*
 * Runs LogFiles against throwaway directories and judges it by what is then on disk. A rotation
 * test lays down files of an earlier load, constructs LogFiles, which rotates them and opens file
 * 0, and compares the resulting directory. The other tests write through writeLine and read file 0
 * back, as text or as raw bytes where line breaks matter. TempDirectory is declared before
 * LogFiles, so the log is closed before its folder is removed.
 */
#include <nx/kit/log_files.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "file_contents.h"

namespace korvalith::test {
namespace {

using namespace nx::kit;

namespace fs = std::filesystem;

/** Log file number -> content, for every log file in the directory. */
std::map<int, std::string> logFilesIn(const fs::path& directory)
{
    // A missing file gets no entry while an empty one gets "", so comparing maps checks which
    // files exist as well as their content. Ten numbers are probed although the rotation cases use
    // only 0 to 4, so a file moved on to number 5 would show up as an extra entry.
    std::map<int, std::string> files;
    for (int number = 0; number < 10; ++number)
    {
        const fs::path path = directory / logFileName(number);
        if (fs::exists(path))
            files[number] = readFile(path);
    }
    return files;
}

// The text carries the number the file had before the rotation, so after the move it still tells
// where the content came from.
std::string earlierLoad(int number) { return "lines of load " + std::to_string(number) + "\n"; }

// One starting directory and the whole directory expected after a single construction of LogFiles.
struct RotationCase
{
    const char* name;
    std::vector<int> present;
    std::map<int, std::string> expected;
};

// Lets GoogleTest print a failing case by its name instead of by the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const RotationCase& c) { return out << c.name; }

class LogFilesRotation: public ::testing::TestWithParam<RotationCase> {};

TEST_P(LogFilesRotation, MovesEarlierFilesUpAndStartsAnEmptyFileZero)
{
    const TempDirectory directory;
    for (const int number: GetParam().present)
        writeFile(directory.path() / logFileName(number), earlierLoad(number));

    // The constructor alone does the rotation. Nothing is written afterwards, which is why every
    // case expects file 0 to be "".
    const LogFiles logFiles(directory.path());

    EXPECT_EQ(logFilesIn(directory.path()), GetParam().expected);
}

// Files 0 and 2 become 1 and 3: each moves up by one and the gap is kept, not closed. With all
// five present, the content of file 4 is dropped and that of file 3 takes its place. The last
// argument turns the case name into the test name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(, LogFilesRotation, ::testing::Values(
    RotationCase{"NoFiles", {}, {{0, ""}}},
    RotationCase{"FilesZeroAndTwo", {0, 2}, {{0, ""}, {1, earlierLoad(0)}, {3, earlierLoad(2)}}},
    RotationCase{"AllFiveFiles", {0, 1, 2, 3, 4},
        {{0, ""}, {1, earlierLoad(0)}, {2, earlierLoad(1)}, {3, earlierLoad(2)}, {4, earlierLoad(3)}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogFiles, FailedMovesAreIgnoredAndFileZeroIsEmptied)
{
    // Non-empty folders in the places of files 1 to 4 can be neither deleted nor replaced, so
    // every step of the rotation fails; file 0 must still be opened afresh.
    const TempDirectory directory;
    for (int number = 1; number <= 4; ++number)
    {
        fs::create_directory(directory.path() / logFileName(number));
        writeFile(directory.path() / logFileName(number) / "blocker", "");
    }
    writeFile(directory.path() / logFileName(0), "lines of the earlier load\n");

    LogFiles logFiles(directory.path());
    ASSERT_NE(logFiles.stream(), nullptr);
    logFiles.writeLine("[plugin] this load");

    // Only the new line may be there: the earlier content of file 0 could not move to file 1, and
    // it must be gone rather than appended to.
    EXPECT_EQ(readFile(directory.path() / logFileName(0)), "[plugin] this load\n");
    for (int number = 1; number <= 4; ++number)
        EXPECT_TRUE(fs::exists(directory.path() / logFileName(number) / "blocker")) << number;
}

TEST(LogFiles, LinesAreWrittenByteExactAndFlushedAtOnce)
{
    const TempDirectory directory;
    LogFiles logFiles(directory.path());

    logFiles.writeLine("[device_{1A2B3C4D..}] text");
    // Flushed: readable from outside while the file is still open.
    EXPECT_EQ(readFile(directory.path() / logFileName(0)), "[device_{1A2B3C4D..}] text\n");

    logFiles.writeLine("[engine..}] dump: {\n  \"a\": 1\n}");
    // An empty text still produces a line break, hence the two breaks at the end of the expected
    // content.
    logFiles.writeLine("");
    EXPECT_EQ(readFile(directory.path() / logFileName(0)),
        "[device_{1A2B3C4D..}] text\n[engine..}] dump: {\n  \"a\": 1\n}\n\n");
}

TEST(LogFiles, LinesEndWithTheLineBreakOfATextFileOfThePlatform)
{
#if defined(_WIN32)
    const std::string lineBreak = "\r\n";
#else
    const std::string lineBreak = "\n";
#endif
    const TempDirectory directory;
    LogFiles logFiles(directory.path());

    logFiles.writeLine("[engine..}] dump: {\n  \"a\": 1\n}");

    // Read as bytes, because a text-mode read on Windows would hide the "\r". Breaks inside the
    // text are translated like the one added at the end, three in this message.
    EXPECT_EQ(readBytes(directory.path() / logFileName(0)),
        "[engine..}] dump: {" + lineBreak + "  \"a\": 1" + lineBreak + "}" + lineBreak);
}

class LogFilesUnwritable: public ::testing::TestWithParam<const char*> {};

// The first place lacks its parent folder, which LogFiles must not create. The second has a
// regular file where a folder would have to be. In both, the stream is null and writeLine must
// still return normally.
TEST_P(LogFilesUnwritable, DiscardsLinesWithoutFailing)
{
    // Tests may run as root, where permission bits do not stop writes: use a place where no file
    // can be created by anyone.
    const TempDirectory directory;
    writeFile(directory.path() / "regular_file", "");
    const fs::path unwritable = directory.path() / GetParam();

    LogFiles logFiles(unwritable);
    EXPECT_EQ(logFiles.stream(), nullptr);
    logFiles.writeLine("[plugin] lost");

    EXPECT_FALSE(fs::exists(unwritable / logFileName(0)));
    EXPECT_EQ(readFile(directory.path() / "regular_file"), "");
}

INSTANTIATE_TEST_SUITE_P(, LogFilesUnwritable,
    ::testing::Values("missing_folder", "regular_file/below_a_file"));

TEST(LogFiles, LinesOfConcurrentThreadsNeverInterleave)
{
    constexpr int kThreadCount = 8;
    constexpr int kLinesPerThread = 10000;
    // Long enough that an unguarded write would be split by the stream's buffer.
    const std::string padding(200, '.');

    // The inner block joins the threads first and then destroys LogFiles, so the file is complete
    // and closed before it is read.
    const TempDirectory directory;
    {
        LogFiles logFiles(directory.path());
        std::vector<std::thread> threads;
        for (int thread = 0; thread < kThreadCount; ++thread)
        {
            // The thread number is captured by value because the loop variable changes while the
            // threads run; the rest is shared by reference and outlives the joins.
            threads.emplace_back(
                [&, thread]()
                {
                    for (int line = 0; line < kLinesPerThread; ++line)
                    {
                        logFiles.writeLine("[device_{1A2B3C4D..}] thread " + std::to_string(thread)
                            + " line " + std::to_string(line) + " " + padding);
                    }
                });
        }
        for (auto& thread: threads)
            thread.join();
    }

    std::istringstream content(readFile(directory.path() / logFileName(0)));
    std::vector<std::vector<int>> seen(kThreadCount, std::vector<int>(kLinesPerThread, 0));
    int lineCount = 0;
    int badLineCount = 0;
    for (std::string text; std::getline(content, text); ++lineCount)
    {
        int thread = -1;
        int line = -1;
        char rest[256] = {};
        // Scanning only extracts the two numbers. Rebuilding the line from them and comparing it
        // whole catches damage that sscanf tolerates, such as extra spaces or trailing text. The
        // range checks keep the indexes into the table valid, and the width of 255 leaves room for
        // the terminator in rest.
        const bool parsed =
            std::sscanf(text.c_str(), "[device_{1A2B3C4D..}] thread %d line %d %255s", &thread, &line, rest) == 3
            && thread >= 0 && thread < kThreadCount && line >= 0 && line < kLinesPerThread
            && text == "[device_{1A2B3C4D..}] thread " + std::to_string(thread) + " line "
                + std::to_string(line) + " " + padding;
        if (parsed)
            ++seen[thread][line];
        else
            ++badLineCount;
    }

    EXPECT_EQ(badLineCount, 0);
    EXPECT_EQ(lineCount, kThreadCount * kLinesPerThread);
    // A lost line and a duplicated one would cancel out in the total of 80000, so each line must
    // have been seen exactly once. ASSERT stops at the first mismatch instead of reporting
    // thousands.
    for (int thread = 0; thread < kThreadCount; ++thread)
    {
        for (int line = 0; line < kLinesPerThread; ++line)
            ASSERT_EQ(seen[thread][line], 1) << "thread " << thread << " line " << line;
    }
}

} // namespace
} // namespace korvalith::test
