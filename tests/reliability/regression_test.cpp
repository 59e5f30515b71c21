// What outside input can do to the handling of one message: the inputs that the fuzzer once broke
// it with (regressions/, in the fuzzer's format: settings byte, then the message), and hostile
// shapes made here at sizes beyond the fuzzer's reach - deep nesting, huge messages, long strings,
// invalid UTF-8. Every one is handled without a crash, with at most one line per failure.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "handling_checks.h"

namespace korvalith::test {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;
using testing::StartsWith;

constexpr const char* kSrc = R"({"src_uuid":"5A0E1C2D-3B4F-4A6B-8C7D-000000000001",)";
constexpr std::uint8_t kDumpOff = kMetadata | kSkipNullFace | kSkipNullPlate | kCounter;
constexpr std::uint8_t kDumpOn = kDumpOff | kDebugDump;

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string input(std::uint8_t flags, const std::string& message)
{
    return std::string(1, static_cast<char>(flags)) + message;
}

std::string nested(int depth, const std::string& inner = "1")
{
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

std::string metaWithAnnotations(int count, const std::string& className = "person")
{
    std::string message = std::string(kSrc) + R"("meta":{"metadata":{"annotations":[)";
    for (int i = 0; i < count; ++i)
    {
        message += (i ? "," : "") + std::string(R"({"track_id":)") + std::to_string(i)
            + R"(,"class":")" + className + R"(","bbox":[0.1,0.2,0.3,0.4]})";
    }
    return message + "]}}}";
}

std::vector<std::string> exceptionLines(const RecordingCamera& camera)
{
    std::vector<std::string> lines;
    std::copy_if(camera.lines.begin(), camera.lines.end(), std::back_inserter(lines),
        [](const std::string& line) { return line.find(" exception: ") != std::string::npos; });
    return lines;
}

TEST(Regressions, EveryKeptInputIsHandledCleanlyTwiceInARow)
{
    RecordingCamera camera;
    int inputs = 0;
    for (const auto& entry: std::filesystem::directory_iterator(KORVALITH_REGRESSIONS_DIR))
    {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name[0] == '.' || entry.path().extension() == ".md")
            continue;
        SCOPED_TRACE(name);
        const std::string data = readFile(entry.path());
        // Twice: the second run meets the track cache as the first one left it.
        for (int run = 0; run < 2; ++run)
        {
            handleInput(data, camera);
            EXPECT_THAT(handlingProblems(camera), IsEmpty());
            EXPECT_LE(exceptionLines(camera).size(), 3u) << "one line per failed operation at most";
            clearRecords(camera);
        }
        ++inputs;
    }
    EXPECT_GT(inputs, 0) << "no regression inputs in " << KORVALITH_REGRESSIONS_DIR;
}

struct HostileCase
{
    const char* name;
    std::string message;
    int exceptionLines; //< with the debug dump on and off alike
    const char* exceptionText; //< part of the one line, when there is one
    std::size_t packets;
};

std::vector<HostileCase> hostileCases()
{
    return {
        // The depth of a value is bounded: deeper ones would exhaust the stack in the debug dump
        // and in the copies that the translations make.
        {"array nested 100 000 deep", nested(100'000), 1, "nesting", 0},
        {"object nested 100 000 deep", [] {
            std::string text;
            for (int i = 0; i < 100'000; ++i)
                text += R"({"a":)";
            return text + "1" + std::string(100'000, '}');
        }(), 1, "nesting", 0},
        {"meta nested deep inside a message", std::string(kSrc) + R"("meta":)" + nested(5'000) + "}",
            1, "nesting", 0},
        {"unclosed nesting 1 000 000 deep", std::string(1'000'000, '['), 1, "nesting", 0},
        {"nesting at the bound is handled", std::string(kSrc) + R"("x":)" + nested(90) + "}", 0, "", 0},
        // Brackets inside strings do not count.
        {"brackets inside a string", std::string(kSrc) + R"("caption":")" + std::string(100'000, '[')
            + R"(","x":1})", 0, "", 0},
        {"invalid UTF-8 in a string", std::string(kSrc) + "\"caption\":\"\xC3\x28\xFF\xFE\",\"event\":{}}",
            1, "", 0},
        {"lone surrogate escape", std::string(kSrc) + R"("caption":"\uD800","event":{}})", 1, "", 0},
        {"a string of 16 MiB", std::string(kSrc) + R"("caption":")" + std::string(16 << 20, 'x')
            + R"(","meta":{}})", 0, "", 0},
        {"50 000 annotations", metaWithAnnotations(50'000), 0, "", 1},
        {"a raw NUL byte inside a string", std::string(kSrc) + std::string("\"caption\":\"a\0b\"}", 16), 1, "", 0},
    };
}

TEST(HostileMessages, AreHandledWithOneLineAtMostAndNoCrash)
{
    RecordingCamera camera;
    for (const HostileCase& c: hostileCases())
    {
        for (const std::uint8_t flags: {kDumpOff, kDumpOn})
        {
            SCOPED_TRACE(std::string(c.name) + (flags == kDumpOn ? ", dump on" : ", dump off"));
            handleInput(input(flags, c.message), camera);
            EXPECT_THAT(handlingProblems(camera), IsEmpty());
            const auto exceptions = exceptionLines(camera);
            EXPECT_THAT(exceptions, SizeIs(c.exceptionLines));
            if (c.exceptionLines == 1 && exceptions.size() == 1)
            {
                EXPECT_THAT(exceptions[0], StartsWith("threadFuncZeromqProcess exception: "));
                EXPECT_THAT(exceptions[0], HasSubstr(c.exceptionText));
                EXPECT_LT(exceptions[0].size(), 1000u) << "the line does not echo the message";
            }
            EXPECT_THAT(camera.pushed, SizeIs(c.packets));
            const bool dumped = std::any_of(camera.lines.begin(), camera.lines.end(),
                [](const std::string& line) { return line.find(" recv_msg: ") != std::string::npos; });
            EXPECT_EQ(dumped, flags == kDumpOn && c.exceptionLines == 0);
            clearRecords(camera);
        }
    }
}

} // namespace
} // namespace korvalith::test
