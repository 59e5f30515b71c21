/*
 * Exercises the reader for JSON Lines, first on streams held in memory and then on real files.
 * read() reduces each result to pairs of line number and text, so that one table can compare whole
 * results. The file test adds what a stream can't show: line ends as they are on disk, and errors
 * that name the path.
 */
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tools/korvalith/common/json_lines.h>

#include "temp_directory.h"

namespace korvalith::test {
namespace {

using namespace korvalith::tool;
using Lines = std::vector<std::pair<std::size_t, std::string>>;

Lines read(const std::string& content)
{
    std::istringstream input(content);
    Lines lines;
    for (const auto& line: readJsonLines(input, "in.jsonl"))
        lines.emplace_back(line.lineNumber, line.text);
    return lines;
}

TEST(JsonLines, SkipsBlankAndCommentLinesAndKeepsEveryOtherByte)
{
    // Skipped lines still count: the message after a comment, an empty line and a line of blanks
    // is number 4. One \r before the line feed belongs to the line end, a second one stays in the
    // text.
    const struct { std::string content; Lines expected; } cases[] = {
        {"", {}},
        {"\n\n", {}},
        {"{\"a\":1}", {{1, "{\"a\":1}"}}},
        {"{\"a\":1}\n{\"b\":2}\n", {{1, "{\"a\":1}"}, {2, "{\"b\":2}"}}},
        {"# comment\n\n \t \n{\"a\":1}\n", {{4, "{\"a\":1}"}}},
        {"{\"a\":1}\r\n{\"b\":2}\r\n", {{1, "{\"a\":1}"}, {2, "{\"b\":2}"}}},
        // Only a '#' in the first byte makes a comment; leading and trailing blanks belong to the message.
        {" #x\n#x\n", {{1, " #x"}}},
        {" {\"a\":1} \n", {{1, " {\"a\":1} "}}},
        {"{\"a\":\"\xC3\xA4\\r\"}\n", {{1, "{\"a\":\"\xC3\xA4\\r\"}"}}},
        {"{\"a\":1}\r\r\n", {{1, "{\"a\":1}\r"}}},
    };
    for (const auto& c: cases)
        EXPECT_EQ(read(c.content), c.expected) << c.content;
}

TEST(JsonLines, LocationNamesSourceAndLine)
{
    std::istringstream input("\n# x\n{}\n");
    const auto lines = readJsonLines(input, "dir/traffic.jsonl");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].location(), "dir/traffic.jsonl:3");
}

TEST(JsonLines, FileIsReadInBinaryAndUnreadableFilesAreNamed)
{
    const test::TempDirectory scratch;
    const auto path = scratch.write("traffic.jsonl", "{\"a\":1}\r\n\n{\"b\":\"\\n\"}").string();
    const auto lines = readJsonLinesFile(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].text, "{\"b\":\"\\n\"}");
    EXPECT_EQ(lines[1].location(), path + ":3");

    // A missing file fails at opening, while a directory can open on some systems and fail at the
    // first read.
    for (const auto& unreadable: {(scratch.path() / "missing.jsonl").string(), scratch.path().string()})
    {
        try
        {
            readJsonLinesFile(unreadable);
            ADD_FAILURE() << "no error for " << unreadable;
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_THAT(e.what(), testing::HasSubstr(unreadable));
        }
    }
}

} // namespace
} // namespace korvalith::test
