// The host's standard output when its reader does not keep up: the plugin is never held up by it,
// the host stays responsive, and what a stuck reader costs is counted; a reader that keeps up
// loses nothing.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <csignal>
#include <fstream>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tests/support/process_probes/free_ports.h>

#include "appliance_messages.h"
#include "korvalith_runs.h"

namespace korvalith::test {
namespace {

using Clock = std::chrono::steady_clock;
using ::testing::ContainsRegex;
using ::testing::ElementsAreArray;
using ::testing::Optional;

// The plugin takes one to two seconds to release its agent and engine (each sees the stop request
// within one poll of 1 s); the packets that a stuck reader leaves queued add at most a quarter
// second to that. ThreadSanitizer sleeps a second more before a process exits (atexit_sleep_ms),
// and slows every step besides.
#if defined(__SANITIZE_THREAD__)
constexpr auto kStopBound = 5s;
#else
constexpr auto kStopBound = 3s;
#endif

// A pace of events that the camera's agent keeps up with, so that its queues (a few hundred
// messages) never have to absorb a backlog: under the sanitizers an agent handles far fewer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr const char* kSustainableRate = "250/s";
#else
constexpr const char* kSustainableRate = "1000/s";
#endif

std::vector<std::string> captions(const std::string& prefix, std::size_t count)
{
    std::vector<std::string> result;
    for (std::size_t i = 0; i < count; ++i)
        result.push_back(prefix + std::to_string(i));
    return result;
}

// `korvalith send --rate R` of one event of camera A per caption; its exit status.
int sendEvents(int port, const std::vector<std::string>& eventCaptions, const std::string& rate,
    const std::filesystem::path& directory)
{
    const auto file = directory / ("events_" + eventCaptions.front() + ".jsonl");
    {
        std::ofstream out(file, std::ios::binary);
        for (const auto& caption: eventCaptions)
            out << captionedEventMessage(kCameraA, caption) << "\n";
    }
    ChildProcess send({kToolPath, "send", "--to", "tcp://127.0.0.1:" + std::to_string(port), "--rate", rate,
        file.string()});
    return send.wait(60s).value_or(-1);
}

// The captions of the event packets printed until `count` have come, or the timeout.
std::vector<std::string> eventCaptions(HostRun& host, std::size_t count, std::chrono::milliseconds timeout)
{
    std::vector<std::string> result;
    for (const auto deadline = Clock::now() + timeout; result.size() < count && Clock::now() < deadline;)
    {
        const auto packet = host.nextPacket(100ms);
        if (packet && packet->value("packet", std::string()) == "event")
            result.push_back(packet->at("items").at(0).value("caption", std::string()));
    }
    return result;
}

struct StopWay
{
    const char* name;
    int signal; //< 0: the quit command
    const char* confirmation;
    // Standard error stuck as well, and filled with the refusals of many bad commands.
    bool errorsUnread = false;
};

void PrintTo(const StopWay& way, std::ostream* out)
{
    *out << way.name;
}

class HostWithStuckReader: public testing::TestWithParam<StopWay>
{
};

TEST_P(HostWithStuckReader, staysResponsiveEndsPromptlyAndCountsTheDroppedPackets)
{
    const int port = freeTcpPort();
    HostRun host({"--port", std::to_string(port), "--device", kCameraA, "--set", "enableMetadata=true"});
    host.process().out().hold();
    ASSERT_TRUE(host.waitUntilReady()) << host.process().errText();
    ASSERT_TRUE(host.waitForRelay(port)) << host.process().errText();

    // More packets than the pipe and the host's queue hold together: sent in rounds until the host
    // counts drops, since a slow agent (under the sanitizers) leaves the relay to drop most of a
    // round at its bound of the camera.
    const auto dropsCounted = [&]
    {
        return host.process().err().waitFor(
            [](const std::string& line) { return line.find("standard output is not read: dropped ") != std::string::npos; },
            1s).has_value();
    };
    bool dropped = false;
    for (int round = 0; round < 30 && !dropped; ++round)
    {
        ASSERT_EQ(sendEvents(port, captions("e" + std::to_string(round) + "-", 4000), "10000/s", host.workDirectory()), 0);
        dropped = dropsCounted();
    }
    EXPECT_TRUE(dropped) << host.process().errText();
    // Commands are still carried out.
    EXPECT_TRUE(host.command("frames off", "frames off")) << host.process().errText();

    if (GetParam().errorsUnread)
    {
        host.process().err().hold();
        for (int i = 0; i < 2000; ++i)
            ASSERT_TRUE(host.process().writeLine("no-such-command " + std::string(200, 'x')));
    }
    const auto stopStart = Clock::now();
    if (GetParam().signal == 0)
        host.process().writeLine("quit");
    else
        host.process().signal(GetParam().signal);
    EXPECT_THAT(host.process().wait(kStopBound), Optional(0)) << host.process().errText();
    EXPECT_LT(Clock::now() - stopStart, kStopBound);

    if (GetParam().errorsUnread)
        return; //< what it said is lost with the pipe
    ASSERT_TRUE(host.process().err().waitForText("released the agents", 5s));
    const auto err = host.process().errText();
    EXPECT_THAT(err, ::testing::HasSubstr("korvalith host: " + std::string(GetParam().confirmation) + "\n"));
    EXPECT_THAT(err, ContainsRegex("korvalith host: dropped [1-9][0-9]* packets? in all: standard output was not "
                                   "read \\(the queue holds [0-9]+ packets\\)"));
}

INSTANTIATE_TEST_SUITE_P(ByQuitAndSignals, HostWithStuckReader,
    testing::Values(StopWay{"quit", 0, "quit"}, StopWay{"sigterm", SIGTERM, "stopping on a signal"},
        StopWay{"sigint", SIGINT, "stopping on a signal"},
        StopWay{"quitWithStandardErrorUnreadToo", 0, "quit", true}),
    [](const testing::TestParamInfo<StopWay>& info) { return std::string(info.param.name); });

TEST(HostOutput, aReaderThatFallsBehindByABurstAndKeepsUpThenGetsEveryPacketInOrder)
{
    const int port = freeTcpPort();
    HostRun host({"--port", std::to_string(port), "--device", kCameraA, "--set", "enableMetadata=true"});
    ASSERT_TRUE(host.waitUntilReady()) << host.process().errText();
    ASSERT_TRUE(host.waitForRelay(port)) << host.process().errText();

    // Two packets a message, far more than the pipe holds, while the reader rests.
    host.process().out().hold();
    const auto burst = captions("b", 2000);
    ASSERT_EQ(sendEvents(port, burst, kSustainableRate, host.workDirectory()), 0);
    host.process().out().release();
    EXPECT_THAT(eventCaptions(host, burst.size(), 20s), ElementsAreArray(burst));

    // Then more than the whole queue, to a reader that keeps up.
    const auto steady = captions("s", 5000);
    ASSERT_EQ(sendEvents(port, steady, kSustainableRate, host.workDirectory()), 0);
    EXPECT_THAT(eventCaptions(host, steady.size(), 20s), ElementsAreArray(steady));

    EXPECT_EQ(host.quit(), 0) << host.process().errText();
    EXPECT_THAT(host.process().errText(), ::testing::Not(::testing::HasSubstr("dropped")));
}

// `korvalith host ... | head -1`: the reader takes one packet and goes. The host quits as on
// `quit`, saying why, and releases the agents, the engine and the plugin, whose log closes as usual.
TEST(HostOutput, aReaderThatGoesAwayEndsTheHostAsQuitDoes)
{
    const TempDirectory directory;
    const auto workDirectory = directory.path() / "work";
    std::filesystem::create_directories(workDirectory);
    const int port = freeTcpPort();
    const auto errors = directory.path() / "errors.txt";
    const auto status = directory.path() / "status.txt";
    const auto quoted = [](const std::filesystem::path& path) { return "'" + path.string() + "'"; };
    ChildProcess pipeline({"/bin/bash", "-c",
        quoted(kToolPath) + " host --plugin " + quoted(kPluginPath) + " --work-dir " + quoted(workDirectory)
            + " --port " + std::to_string(port) + " --device '" + kCameraA + "' --set enableMetadata=true 2> "
            + quoted(errors) + " | head -1; echo ${PIPESTATUS[0]} > " + quoted(status)});

    // Sent until the host prints (the agent drops messages until its first video frame).
    const auto deadline = Clock::now() + 20s;
    while (!pipeline.wait(0s) && Clock::now() < deadline)
        sendEvents(port, captions("p", 50), "100/s", directory.path());
    ASSERT_THAT(pipeline.wait(10s), Optional(0));

    const auto statusLines = readLines(status);
    ASSERT_EQ(statusLines.size(), 1u);
    EXPECT_EQ(statusLines.front(), "0") << "not killed by SIGPIPE (141), not failed";
    const auto errorLines = readLines(errors);
    EXPECT_THAT(errorLines, ::testing::Contains("korvalith host: quit: standard output was closed"));
    EXPECT_THAT(errorLines, ::testing::Each(::testing::Not(::testing::HasSubstr("is not read"))))
        << "a reader that has gone is no slow reader";
    ASSERT_FALSE(errorLines.empty());
    EXPECT_EQ(errorLines.back(), "korvalith host: released the agents, the engine and the plugin");
    const auto log = readLines(workDirectory / kLogFileName);
    const auto has = [&log](const char* text)
    {
        return std::any_of(log.begin(), log.end(),
            [text](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("threadFuncZeromqProcess terminated!!"));
    EXPECT_TRUE(has("threadFuncZeromqLoop terminated!!"));
}

} // namespace
} // namespace korvalith::test
