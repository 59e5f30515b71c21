// The host's commands on standard input that change what runs: video frames paused and resumed,
// agents added and removed while traffic flows, quit.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tests/support/process_probes/free_ports.h>

#include "appliance_messages.h"
#include "korvalith_runs.h"

namespace korvalith::test {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;
using ::testing::SizeIs;

// Destroying an agent waits for its thread, which sees the stop request within one poll (1 s).
constexpr auto kRemoveBound = 1500ms;

std::size_t countContaining(const std::vector<std::string>& lines, const std::string& text)
{
    std::size_t count = 0;
    for (const auto& line: lines)
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// The agent's lines after its thread's " terminated!!" line; nothing when there is no such line.
std::optional<std::vector<std::string>> linesAfterTermination(const std::vector<std::string>& lines)
{
    const auto terminated = std::find_if(lines.rbegin(), lines.rend(),
        [](const std::string& line) { return line.find("threadFuncZeromqProcess terminated!!") != std::string::npos; });
    if (terminated == lines.rend())
        return std::nullopt;
    return std::vector<std::string>(terminated.base(), lines.end());
}

// The base's own farewell, the only line an agent may write after its thread has ended.
::testing::Matcher<std::vector<std::string>> onlyTheBaseFarewell()
{
    return ::testing::Each(::testing::HasSubstr("] Destroyed "));
}

// How many packets each device printed within this time.
std::map<std::string, std::size_t> packetsWithin(HostRun& host, std::chrono::milliseconds period)
{
    std::map<std::string, std::size_t> counts;
    for (const auto end = Clock::now() + period; Clock::now() < end;)
    {
        if (const auto packet = host.nextPacket(10ms))
            ++counts[packet->value("device", std::string())];
    }
    return counts;
}

TEST(HostCommands, framesGateNewAgentsAndRemoveStopsOneAgentWhileTrafficFlows)
{
    const int port = freeTcpPort();
    HostRun host({"--port", std::to_string(port), "--device", kCameraA, "--set", "enableDebugDump=true",
        "--set", "enableMetadata=true"});
    ASSERT_TRUE(host.waitUntilReady()) << host.process().errText();
    ASSERT_TRUE(host.waitForRelay(port)) << host.process().errText();

    // Paused frames: A keeps the time of its last frame; B, added now, has never had a frame and
    // drops its messages without a trace, even with the debug dump on (`add` gives it the --set
    // settings too).
    ASSERT_TRUE(host.command("frames off", "frames off")) << host.process().errText();
    ASSERT_TRUE(host.command("add " + kCameraB, "added " + kCameraB)) << host.process().errText();
    ASSERT_EQ(sendMessages(port, {captionedEventMessage(kCameraB, "b1"), captionedEventMessage(kCameraA, "a1")},
        host.workDirectory()), 0);
    auto packets = host.packetsByDevice(2);
    ASSERT_THAT(packets[kCameraA], SizeIs(2));
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(sendMessages(port, {captionedEventMessage(kCameraA, "a2")}, host.workDirectory()), 0);
    const auto later = host.packetsByDevice(2);
    ASSERT_THAT(later.count(kCameraA) ? later.at(kCameraA) : std::vector<json>(), SizeIs(2));
    EXPECT_EQ(later.at(kCameraA)[0].at("timestampUs"), packets[kCameraA][0].at("timestampUs"))
        << "a paused camera's packets keep the time of its last frame";
    EXPECT_FALSE(host.nextPacket(1s).has_value()) << "B handed over a packet before its first frame";
    EXPECT_EQ(countContaining(host.agentLogLines(kCameraB), " recv_msg: "), 0u);
    EXPECT_EQ(countContaining(host.agentLogLines(kCameraA), " recv_msg: "), 2u);

    // Frames again: B's messages come through.
    ASSERT_TRUE(host.command("frames on", "frames on"));
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(sendMessages(port, {captionedEventMessage(kCameraB, "b2")}, host.workDirectory()), 0);
    packets = host.packetsByDevice(2);
    ASSERT_THAT(packets[kCameraB], SizeIs(2));
    EXPECT_EQ(packets[kCameraB][0].at("items").at(0).at("caption"), "b2");
    EXPECT_EQ(countContaining(host.agentLogLines(kCameraB), " recv_msg: "), 1u);

    // Both cameras' meta messages at 400 a second for 5 s, while A is removed.
    const auto trafficFile = host.workDirectory() / "traffic.jsonl";
    std::ofstream(trafficFile) << metaMessage(kCameraA) << "\n" << metaMessage(kCameraB) << "\n";
    ChildProcess traffic({kToolPath, "send", "--to", "tcp://127.0.0.1:" + std::to_string(port), "--rate", "400/s",
        "--loop", "1000", trafficFile.string()});
    packets = host.packetsByDevice(40);
    ASSERT_FALSE(packets[kCameraA].empty());
    ASSERT_FALSE(packets[kCameraB].empty());

    const auto removeStart = Clock::now();
    ASSERT_TRUE(host.command("remove " + kCameraA, "removed " + kCameraA)) << host.process().errText();
    EXPECT_LT(Clock::now() - removeStart, kRemoveBound);
    const auto linesOfA = host.agentLogLines(kCameraA);
    const auto afterTerminationOfA = linesAfterTermination(linesOfA);
    ASSERT_TRUE(afterTerminationOfA.has_value());
    EXPECT_THAT(*afterTerminationOfA, onlyTheBaseFarewell());

    // The packets A printed before it went are all in the pipe by now; afterwards B alone goes on.
    packetsWithin(host, 300ms);
    auto afterRemoval = packetsWithin(host, 1s);
    EXPECT_EQ(afterRemoval[kCameraA], 0u);
    EXPECT_GT(afterRemoval[kCameraB], 0u);
    EXPECT_EQ(host.agentLogLines(kCameraA), linesOfA) << "A's agent logged after its removal";

    EXPECT_EQ(traffic.wait(15s), 0) << traffic.errText();
    EXPECT_EQ(host.quit(), 0) << host.process().errText();
    const auto afterTerminationOfB = linesAfterTermination(host.agentLogLines(kCameraB));
    ASSERT_TRUE(afterTerminationOfB.has_value());
    EXPECT_THAT(*afterTerminationOfB, onlyTheBaseFarewell());
    EXPECT_TRUE(host.waitForLogText("threadFuncZeromqLoop terminated!!", 0s));
    EXPECT_THAT(countContaining(host.agentLogLines(kCameraB), " exception: "), 0u);
}

// A script that waits for `failed: LINE` must get it for every refusal, whatever the reason, and
// the host must go on taking commands after it.
TEST(HostCommands, everyRefusedCommandEndsWithFailedAndTheLine)
{
    HostRun host({"--device", kCameraA, "--frame-interval-ms", "0"});
    ASSERT_TRUE(host.waitUntilReady()) << host.process().errText();
    const struct { const char* line; const char* reason; } cases[] = {
        {"bogus 1 2", "unknown command"},
        {"quit now", "unknown command"},
        {"remove", "usage: remove ID"},
        {"frames sideways", "expected on or off"},
        {"remove {00000000-0000-4000-8000-000000000001}", ""},
        {"settings {00000000-0000-4000-8000-000000000001} enableMetadata=true", ""},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(host.process().writeLine(c.line));
        const auto reported = host.process().err().waitFor(
            [&](const std::string& line) { return line.find("failed: ") != std::string::npos; }, 5s);
        ASSERT_TRUE(reported.has_value()) << host.process().errText();
        EXPECT_THAT(*reported, ::testing::EndsWith(std::string("failed: ") + c.line));
        EXPECT_THAT(*reported, ::testing::HasSubstr(c.reason));
    }
    EXPECT_TRUE(host.command("frames on", "frames on")) << host.process().errText();
    EXPECT_EQ(host.quit(), 0) << host.process().errText();
}

} // namespace
} // namespace korvalith::test
