/*
 * Runs the tool's check command on small JSON Lines inputs and judges it by its exit status, the
 * packets on standard output and the report on standard error. Most tests build their messages as
 * text, have the fixture write them to a file, run the tool to its end and take both outputs apart
 * line by line. Exit status 0 means no loss, 1 at least one loss and 2 input or options that the
 * tool refuses. Reports name the file and line, so the position of a message in its list is part
 * of what is expected.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tool_process.h"

namespace korvalith::test {
namespace {

using nlohmann::json;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Absolute with its drive on Windows too, where the tool would take "/folder" for an option.
const std::string kSamples = std::filesystem::absolute(KORVALITH_SAMPLES_DIR).string();
// Upper case matters: the tool prints ids as the message spells them, and log prefixes repeat the
// first eight characters, {6A5B4C3D..}.
const std::string kCamera = "6A5B4C3D-2E1F-4A0B-9C8D-7E6F5A4B3C2D";

// With the construction settings this gives two packets, the event and the object of its list;
// with showCounter=true a counter object with the value 9 comes first. The box is given by its
// corners, so the expected width is 0.3 - 0.1.
std::string event(const std::string& camera, int trackId, const std::string& caption = "Gate 3")
{
    return R"({"src_uuid":")" + camera + R"(","caption":")" + caption + R"(","description":"d",)"
        R"("event":{"trigger_type":"Counter","counter":{"value":[9]},"object_list":[{"tid":)"
        + std::to_string(trackId) + R"(,"class":"person","bbox":{"x0":0.1,"y0":0.2,"x1":0.3,"y1":0.4}}]}})";
}

std::string meta(const std::string& camera, int trackId)
{
    return R"({"src_uuid":")" + camera + R"(","meta":{"metadata":{"annotations":[{"track_id":)"
        + std::to_string(trackId) + R"(,"class":"person","bbox":[0.1,0.2,0.3,0.4]}]}}})";
}

// Parsing throws on a line that is not JSON, so anything else on standard output fails the test
// instead of being skipped.
std::vector<json> packetsOf(const std::string& out)
{
    std::vector<json> packets;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        packets.push_back(json::parse(line));
    return packets;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream input(text);
    for (std::string line; std::getline(input, line);)
        lines.push_back(line);
    return lines;
}

// Gives each test its own scratch directory and the path of the last file checked, from which a
// test builds the file:line: start of an expected report.
class CheckCommand: public testing::Test
{
protected:
    ToolRun check(const std::vector<std::string>& lines, std::vector<std::string> arguments = {})
    {
        std::string content;
        for (const auto& line: lines)
            content += line + "\n";
        const auto file = m_scratch.write("messages" + std::to_string(++m_files) + ".jsonl", content);
        arguments.insert(arguments.begin(), "check");
        arguments.push_back(file.string());
        m_lastFile = file.string();
        return runKorvalith(arguments, m_scratch);
    }

    TempDirectory m_scratch;
    int m_files = 0;
    std::string m_lastFile;
};

TEST_F(CheckCommand, PrintsPacketsAsTheHostDoesAndExitsZeroWithoutLoss)
{
    const std::string lowerCase = "6a5b4c3d-2e1f-4a0b-9c8d-7e6f5a4b3c2d";
    // Four lines but two messages: the comment and the empty line count for nothing. The fixed
    // frame time becomes the timestamp of the event packet.
    const auto run = check({"# a comment", event(kCamera, 7), "", meta(lowerCase, 7)}, {"--frame-us", "123456"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const auto packets = packetsOf(run.out);
    ASSERT_EQ(packets.size(), 3U) << run.out;

    EXPECT_EQ(packets[0]["device"], "{" + kCamera + "}");
    EXPECT_EQ(packets[0]["packet"], "event");
    EXPECT_EQ(packets[0]["timestampUs"], 123456);
    EXPECT_EQ(packets[0]["durationUs"], 300000);
    EXPECT_EQ(packets[0]["items"][0]["typeId"], "korvalith.plugin.evt_counter");
    EXPECT_EQ(packets[0]["items"][0]["caption"], "Gate 3");

    const json& object = packets[1]["items"][0];
    EXPECT_EQ(packets[1]["packet"], "object");
    EXPECT_EQ(object["typeId"], "korvalith.plugin.obj_person");
    EXPECT_EQ(object["boundingBox"]["x"], 0.1);
    EXPECT_EQ(object["boundingBox"]["y"], 0.2);
    EXPECT_NEAR(object["boundingBox"]["width"].get<double>(), 0.2, 1e-6);
    EXPECT_NEAR(object["boundingBox"]["height"].get<double>(), 0.2, 1e-6);
    EXPECT_EQ(object["attributes"], json::parse(
        R"([{"type":"string","name":"caption","value":"Gate 3","confidence":1.0}])"));
    // A UUID in braces has 38 characters; from index 29 there are its last eight digits and the
    // closing brace, and they hold the track id 7 of the message.
    const std::string trackId = object["trackId"];
    EXPECT_EQ(trackId.size(), 38U);
    EXPECT_EQ(trackId.substr(29), "00000007}");

    // Another letter case is another camera, with a track base and a cache of its own.
    EXPECT_EQ(packets[2]["device"], "{" + lowerCase + "}");
    EXPECT_NE(packets[2]["items"][0]["trackId"], object["trackId"]);
    EXPECT_EQ(packets[2]["items"][0]["attributes"], json::array());

    EXPECT_THAT(linesOf(run.err), ElementsAre("korvalith check: 2 messages, 3 packets, 0 lost"));

    const auto again = check({"# a comment", event(kCamera, 7), "", meta(lowerCase, 7)}, {"--frame-us", "123456"});
    EXPECT_EQ(again.out, run.out) << "two runs print the same";
}

TEST_F(CheckCommand, AppliesSettingsAsTheDeviceAgentReadsThem)
{
    const std::vector<std::string> messages = {event(kCamera, 7), meta(kCamera, 7), meta(kCamera, 8)};
    struct Case
    {
        std::vector<std::string> settings;
        std::vector<std::string> packets; //< kind and item count
    };
    // Shortens each packet to its kind and item count, so object0 is an object packet that was
    // printed without any item.
    const auto shape = [](const std::string& out) {
        std::vector<std::string> kinds;
        for (const auto& packet: packetsOf(out))
            kinds.push_back(packet["packet"].get<std::string>() + std::to_string(packet["items"].size()));
        return kinds;
    };
    // In the second case object1 comes first for the counter, then event1 and object1 from the
    // event, object1 for track 7, which the event named, and object0 for track 8. TRUE in capitals
    // does not switch the counter on, and of two values for one name the last one holds.
    for (const auto& c: {
        // Construction values: metadata on, counter off.
        Case{{}, {"event1", "object1", "object1", "object1"}},
        // Given settings replace all flags: metadata now off, so only the event's track passes.
        Case{{"--set", "showCounter=true"}, {"object1", "event1", "object1", "object1", "object0"}},
        Case{{"--set", "showCounter=TRUE", "--set", "enableMetadata=true"}, {"event1", "object1", "object1", "object1"}},
        Case{{"--set", "showCounter=true", "--set", "showCounter=false"}, {"event1", "object1", "object1", "object0"}}})
    {
        const auto run = check(messages, c.settings);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(shape(run.out), c.packets) << testing::PrintToString(c.settings);
    }

    const auto counter = packetsOf(check({event(kCamera, 7)}, {"--set", "showCounter=true"}).out);
    ASSERT_FALSE(counter.empty());
    EXPECT_EQ(counter[0]["items"][0]["typeId"], "korvalith.plugin.obj_counter");
    EXPECT_EQ(counter[0]["items"][0]["attributes"][0]["value"], "9");
}

TEST_F(CheckCommand, NamesEveryLostPacketWithItsLineAndTheLoggedText)
{
    const auto run = check({
        "# line 1",
        event(kCamera, 1),
        R"({"src_uuid":")" + kCamera + R"(","caption":42,"description":"d","event":{"trigger_type":"FR","object_list":[]}})",
        meta(kCamera, 1).replace(meta(kCamera, 1).find("\"track_id\":1"), 12, "\"track_id\":\"1\""),
        R"({"src_uuid":")" + kCamera + "\"",
        " " + event(kCamera, 2),
    });
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(packetsOf(run.out).size(), 2U) << "the good event's packets";
    const std::string prefix = "[device_{6A5B4C3D..}] ";
    EXPECT_THAT(linesOf(run.err), ElementsAre(
        m_lastFile + ":3: lost the event packet (and its counter object): " + prefix
            + "generateEventMetadataPacket exception: [json.exception.type_error.302] type must be string, but is number",
        m_lastFile + ":4: lost the object packet of the meta message: " + prefix
            + "generateObjectMetadataPacket_only exception: [json.exception.type_error.302] type must be number, but is string",
        AllOf(testing::StartsWith(m_lastFile + ":5: lost the rest of the message: " + prefix
            + "threadFuncZeromqProcess exception: [json.exception.parse_error.101] parse error")),
        m_lastFile + ":6: lost the whole message: it does not begin with {\"src_uuid\":\"<camera id>\", "
            "so no device agent receives it",
        "korvalith check: 5 messages, 2 packets, 4 lost"));
}

TEST_F(CheckCommand, ShowsOtherLogLinesAndSilentMessagesWithoutCountingALoss)
{
    const std::string neither = R"({"src_uuid":")" + kCamera + R"(","n":1})";
    // nlohmann::json sorts keys, so n is dumped before src_uuid although it comes second in the
    // message. The dump spans several lines, hence the search in the whole text.
    auto run = check({neither}, {"--set", "enableDebugDump=true"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_THAT(run.err, HasSubstr(":1: log: [device_{6A5B4C3D..}] threadFuncZeromqProcess recv_msg: {\n  \"n\": 1,\n"));

    run = check({neither});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_THAT(linesOf(run.err), ElementsAre(m_lastFile + ":1: note: no packet; nothing in the message asks for one",
        "korvalith check: 1 message, 0 packets, 0 lost"));
}

TEST_F(CheckCommand, BundledSamplesShowTheirDeliberateLossesOnly)
{
    for (const char* clean: {"entrance.jsonl", "car_park.jsonl"})
    {
        const auto run = runKorvalith({"check", "--set", "showCounter=true", "--set", "enableMetadata=true",
            "--set", "skipNullFaceObject=true", "--set", "skipNullPlateObject=true", kSamples + "/" + clean}, m_scratch);
        EXPECT_EQ(run.exitStatus, 0) << clean << "\n" << run.err;
        EXPECT_EQ(linesOf(run.err).size(), 1U) << run.err;
    }

    const auto run = runKorvalith({"check", kSamples + "/losses.jsonl"}, m_scratch);
    EXPECT_EQ(run.exitStatus, 1);
    // Each message is preceded by "# expect: TEXT" lines, one per loss; the report has exactly
    // those losses, at the message's line, in that order.
    const std::string expectLabel = "# expect: ";
    struct ExpectedLoss
    {
        std::string start;
        std::string text;
    };
    std::vector<ExpectedLoss> expected;
    std::vector<std::string> pending;
    std::ifstream file(kSamples + "/losses.jsonl");
    int lineNumber = 0;
    for (std::string line; std::getline(file, line);)
    {
        ++lineNumber;
        if (line.rfind(expectLabel, 0) == 0)
            pending.push_back(line.substr(expectLabel.size()));
        // An expect line ends here as well, being a comment, and keeps its text in pending for the
        // message below.
        if (line.empty() || line[0] == '#')
            continue;
        EXPECT_FALSE(pending.empty()) << "no expect: line for line " << lineNumber;
        for (const auto& text: pending)
            expected.push_back({kSamples + "/losses.jsonl:" + std::to_string(lineNumber) + ": lost ", text});
        pending.clear();
    }
    auto reported = linesOf(run.err);
    ASSERT_FALSE(reported.empty());
    reported.pop_back(); //< the summary
    ASSERT_EQ(reported.size(), expected.size()) << run.err;
    // Keeps the comparison from passing on next to nothing: a sample file that could not be opened
    // here would leave expected empty.
    EXPECT_GE(expected.size(), 10U);
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_THAT(reported[i], testing::StartsWith(expected[i].start));
        EXPECT_THAT(reported[i], HasSubstr(expected[i].text));
    }
}

TEST_F(CheckCommand, ReadsStandardInput)
{
    const auto input = m_scratch.write("stdin.jsonl", event(kCamera, 3) + "\n");
    const auto run = runKorvalith({"check"}, m_scratch, input);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(packetsOf(run.out).size(), 2U);
}

TEST_F(CheckCommand, RefusesUnreadableInputAndBadOptions)
{
    const auto missing = runKorvalith({"check", (m_scratch.path() / "absent.jsonl").string()}, m_scratch);
    // Status 2 keeps a file that cannot be read apart from status 1, which stands for lost
    // packets.
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_THAT(missing.err, HasSubstr("absent.jsonl"));
    EXPECT_THAT(missing.out, IsEmpty());

    EXPECT_EQ(runKorvalith({"check", "--frame-us", "0", m_lastFile}, m_scratch).exitStatus, 2);
    EXPECT_EQ(runKorvalith({"check", "--set", "showCounter", m_lastFile}, m_scratch).exitStatus, 2);
}

} // namespace
} // namespace korvalith::test
