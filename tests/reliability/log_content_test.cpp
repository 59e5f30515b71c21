// The log of a busy run holds nothing but the lines that the library names: each record is of one
// of the known forms (support/log_line_forms.cpp), whole, with its prefix.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tests/support/process_probes/free_ports.h>

#include "appliance_messages.h"
#include "korvalith_runs.h"
#include "log_line_forms.h"
#include "log_records.h"

namespace korvalith::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Gathers messages from each .jsonl file directly in the samples directory, one per line;
// subdirectories are not entered. The order of the files is unspecified, so nothing may depend on
// which message comes first.
std::vector<std::string> sampleMessages()
{
    std::vector<std::string> messages;
    for (const auto& entry: fs::directory_iterator(KORVALITH_SAMPLES_DIR))
    {
        if (entry.path().extension() != ".jsonl")
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        for (std::string line; std::getline(file, line);)
        {
            // A '#' marks a comment only in the first column. The files are read as binary, so a
            // blank line with a CRLF ending arrives as "\r" and has to be skipped here; a kept
            // line retains its "\r".
            if (!line.empty() && line[0] != '#' && line.find_first_not_of(" \t\r") != std::string::npos)
                messages.push_back(line);
        }
    }
    return messages;
}

/** What an appliance or an attacker may send besides well-formed messages. */
std::vector<std::string> badMessages()
{
    // The prefix leaves its JSON object open: the entries below go on with a comma and close the
    // brace themselves, and the first one, the prefix alone, stays cut off.
    const std::string prefix = tool::subscriptionPrefix(kCameraA);
    return {
        prefix,
        prefix + R"(,"event":null,"caption":"x","description":"y"})",
        prefix + R"(,"meta":"text"})",
        prefix + R"(,"caption":"\uD800"})",
        prefix + R"(,"x":)" + std::string(500, '[') + std::string(500, ']') + "}",
        prefix + R"(,"event":{"object_list":[{"tid":"one"}]},"caption":"c","description":"d"})",
    };
}

TEST(LogContent, EveryRecordOfABusyRunIsOfAFormTheLibraryNames)
{
    const int port = freeTcpPort();
    HostRun run({"--port", std::to_string(port), "--device", kCameraA, "--device", kCameraB,
        "--set", "enableDebugDump=true", "--set", "enableMetadata=true", "--set", "showCounter=true"});
    ASSERT_TRUE(run.waitUntilReady()) << run.process().errText();
    ASSERT_TRUE(run.waitForRelay(port, 12s));

    const auto samples = sampleMessages();
    // Without samples the lower bound on dumps at the end would be 0 and would prove nothing.
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(sendMessages(port, samples, run.workDirectory()), 0);
    EXPECT_EQ(sendMessages(port, badMessages(), run.workDirectory()), 0);
    // Waiting here makes sure that a failed translation is among the records checked below.
    EXPECT_TRUE(run.waitForLogText("generateObjectMetadataPacket exception: "));
    EXPECT_TRUE(run.command("settings " + kCameraB + " enableDebugDump=false timeCorrection=0x10",
        "settings delivered to " + kCameraB));
    EXPECT_TRUE(run.command("engine-settings ServicePort=abc", "engine settings delivered"));
    EXPECT_TRUE(run.command("remove " + kCameraB, "removed " + kCameraB, 10s));
    // The log is read only after the host has ended, so a line still being written cannot count as
    // torn.
    EXPECT_EQ(run.quit(), 0) << run.process().errText();

    const LogRecords log = readLogRecords(run.workDirectory() / kLogFileName);
    EXPECT_THAT(log.torn, testing::IsEmpty());
    int dumps = 0;
    for (const std::string& record: log.records)
    {
        const auto reason = unnamedLogRecord(record);
        EXPECT_FALSE(reason) << *reason << ": " << record.substr(0, 300);
        // Counts records, not occurrences: a record with the mark twice adds one.
        dumps += record.find(" recv_msg: ") != std::string::npos ? 1 : 0;
    }
    // The division rounds down: 7 samples ask for at least 3 dumps. Dumps of the bad messages
    // count too.
    EXPECT_GE(dumps, static_cast<int>(samples.size()) / 2) << "the debug dump did not run";
}

} // namespace
} // namespace korvalith::test
