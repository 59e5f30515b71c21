// Faults around a running server, through `korvalith host` (the plugin loaded as the server loads
// it, in a child process) and real sockets. Each test checks that the host process stays up, that
// the log holds only whole lines, and that messages reach the agents again once the fault is gone.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <tests/support/process_probes/free_ports.h>

#include "appliance_messages.h"
#include "child_process.h"
#include "korvalith_runs.h"
#include "temp_directory.h"
#include "log_line_forms.h"
#include "log_records.h"
#include "port_holder_process.h"

namespace korvalith::test {
namespace {

using namespace std::chrono_literals;
using testing::IsEmpty;
namespace fs = std::filesystem;

constexpr auto kRelayStart = 12s; //< the relay binds 5 s after the engine starts; slower under sanitizers

fs::path writeMessages(const fs::path& file, const std::vector<std::string>& deviceIds, int perDevice)
{
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < perDevice; ++i)
    {
        for (const auto& deviceId: deviceIds)
            out << (i % 10 == 0 ? eventMessage(deviceId, i % 100) : metaMessage(deviceId, i % 100)) << "\n";
    }
    return file;
}

/**
 * The sanitizer options of this process, for a child that runs as nobody: a suppressions file that
 * they name is copied into `directory`, which nobody can read, and the options name the copy, as
 * "NAME=options" for env(1). Options without such a file the child inherits as they are.
 */
std::vector<std::string> sanitizerOptionsReadableBy(const fs::path& directory)
{
    constexpr std::string_view kSuppressions = "suppressions=";
    std::vector<std::string> assignments;
    for (const char* name: {"TSAN_OPTIONS", "LSAN_OPTIONS"})
    {
        const char* value = std::getenv(name);
        std::string options = value ? value : "";
        const auto key = options.find(kSuppressions);
        if (key == std::string::npos)
            continue;
        const auto start = key + kSuppressions.size();
        const auto end = std::min(options.find(':', start), options.size());
        const fs::path file = options.substr(start, end - start);
        const fs::path copy = directory / (std::string(name) + "_" + file.filename().string());
        fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
        options.replace(start, end - start, copy.string());
        assignments.push_back(std::string(name) + "=" + options);
    }
    return assignments;
}

/** An appliance in a process of its own: `korvalith send` over a file of messages. */
ChildProcess startAppliance(int port, const fs::path& file, const std::string& rate = {})
{
    std::vector<std::string> command{kToolPath, "send", "--to", "tcp://127.0.0.1:" + std::to_string(port)};
    if (!rate.empty())
        command.insert(command.end(), {"--rate", rate});
    command.push_back(file.string());
    return ChildProcess(command);
}

bool alive(HostRun& run)
{
    return !run.process().wait(0ms).has_value();
}

void drainPackets(HostRun& run)
{
    while (run.process().out().next(300ms))
    {
    }
}

/** A fresh message for the device comes out as its packet; the earlier traffic is drained first. */
bool pathWorks(HostRun& run, int port, const std::string& deviceId)
{
    drainPackets(run);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (sendMessages(port, {metaMessage(deviceId, 4242)}, run.workDirectory()) != 0)
            continue;
        const auto packet = run.process().out().waitFor(
            [&](const std::string& line) { return line.find(deviceId) != std::string::npos; }, 3s);
        if (packet)
            return true;
    }
    return false;
}

void expectWholeLogLines(const HostRun& run)
{
    const LogRecords log = readLogRecords(run.workDirectory() / kLogFileName);
    EXPECT_THAT(log.torn, IsEmpty()) << "pieces of lines in the log";
    EXPECT_FALSE(log.records.empty());
    for (const std::string& record: log.records)
    {
        const auto reason = unnamedLogRecord(record);
        EXPECT_FALSE(reason) << *reason << ": " << record.substr(0, 300);
    }
}

void expectCleanQuit(HostRun& run)
{
    EXPECT_TRUE(alive(run)) << run.process().errText();
    EXPECT_EQ(run.quit(), 0) << run.process().errText();
}

TEST(HostFaults, UnbindableAndTakenIngestPortsLeaveTheRelayRunningUntilAGoodPortWorks)
{
    const int taken = freeTcpPort();
    PortHolderProcess holder(taken);

    HostRun run({"--port", "70000"});
    ASSERT_TRUE(run.waitUntilReady()) << run.process().errText();
    EXPECT_TRUE(run.waitForLogText("threadFuncZeromqLoop bind error tcp://*:70000", kRelayStart));

    // Each port that cannot be bound gives its error line; the relay takes the next one.
    EXPECT_TRUE(run.command("engine-settings ServicePort=-1", "engine settings delivered"));
    EXPECT_TRUE(run.waitForLogText("threadFuncZeromqLoop bind error tcp://*:-1"));
    // After the first binding, 0 is no port: nothing is bound that no line would name.
    EXPECT_TRUE(run.command("engine-settings ServicePort=0", "engine settings delivered"));
    EXPECT_TRUE(run.waitForLogText("threadFuncZeromqLoop bind skipped: ServicePort 0 names no port"));
    EXPECT_TRUE(run.command("engine-settings ServicePort=" + std::to_string(taken), "engine settings delivered"));
    EXPECT_TRUE(run.waitForLogText("threadFuncZeromqLoop bind error tcp://*:" + std::to_string(taken)));
    EXPECT_TRUE(alive(run));
    EXPECT_FALSE(run.waitForLogText("threadFuncZeromqLoop bind tcp://*:0", 0s));

    // Freed by the other process, the port is bound by the relay's retry.
    holder.free();
    EXPECT_TRUE(run.waitForRelay(taken, 10s));
    EXPECT_TRUE(pathWorks(run, taken, kCameraA));
    expectWholeLogLines(run);
    expectCleanQuit(run);
}

TEST(HostFaults, EngineDestroyedWithinItsFirstFiveSecondsEndsCleanlyAndANewOneWorks)
{
    const int port = freeTcpPort();
    {
        HostRun early({"--port", std::to_string(port)});
        ASSERT_TRUE(early.waitUntilReady()) << early.process().errText();
        std::this_thread::sleep_for(500ms);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(early.quit(15s), 0) << early.process().errText();
        // The relay sleeps out its start-up wait, then sees the stop flag on its first turn.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
        const auto lines = early.logLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(early.waitForLogText("threadFuncZeromqLoop terminated!!", 1s));
        expectWholeLogLines(early);
    }

    HostRun run({"--port", std::to_string(port)});
    ASSERT_TRUE(run.waitUntilReady()) << run.process().errText();
    ASSERT_TRUE(run.waitForRelay(port, kRelayStart));
    EXPECT_TRUE(pathWorks(run, port, kCameraA));
    expectCleanQuit(run);
}

TEST(HostFaults, AppliancePublisherKilledAndRestartedMidStream)
{
    const int port = freeTcpPort();
    HostRun run({"--port", std::to_string(port)});
    ASSERT_TRUE(run.waitUntilReady()) << run.process().errText();
    ASSERT_TRUE(run.waitForRelay(port, kRelayStart));

    const auto file = writeMessages(run.workDirectory() / "stream.jsonl", {kCameraA}, 5000);
    {
        ChildProcess appliance = startAppliance(port, file, "500/s");
        ASSERT_TRUE(run.process().out().next(10s)) << "no packet before the kill";
        appliance.signal(SIGKILL);
        EXPECT_TRUE(appliance.wait(5s));
    }
    EXPECT_TRUE(alive(run));

    ChildProcess restarted = startAppliance(port, file);
    EXPECT_EQ(restarted.wait(30s), 0) << restarted.errText();
    EXPECT_TRUE(pathWorks(run, port, kCameraA));
    expectWholeLogLines(run);
    expectCleanQuit(run);
}

TEST(HostFaults, AgentRemovedWhileMessagesFloodItAndAddedAgain)
{
    const int port = freeTcpPort();
    HostRun run({"--port", std::to_string(port), "--device", kCameraA, "--device", kCameraB,
        "--set", "enableDebugDump=true", "--set", "enableMetadata=true"});
    ASSERT_TRUE(run.waitUntilReady()) << run.process().errText();
    ASSERT_TRUE(run.waitForRelay(port, kRelayStart));

    const auto file = writeMessages(run.workDirectory() / "flood.jsonl", {kCameraA, kCameraB}, 20000);
    ChildProcess appliance = startAppliance(port, file);
    ASSERT_TRUE(run.process().out().next(10s)) << "no packet from the flood";
    EXPECT_TRUE(run.command("remove " + kCameraA, "removed " + kCameraA, 10s));
    EXPECT_TRUE(alive(run));
    EXPECT_TRUE(run.command("add " + kCameraA, "added " + kCameraA));
    EXPECT_TRUE(run.command("remove " + kCameraA, "removed " + kCameraA, 10s));
    EXPECT_TRUE(run.command("add " + kCameraA, "added " + kCameraA));
    EXPECT_EQ(appliance.wait(60s), 0) << appliance.errText();

    EXPECT_TRUE(pathWorks(run, port, kCameraA));
    EXPECT_TRUE(pathWorks(run, port, kCameraB));
    expectWholeLogLines(run);
    expectCleanQuit(run);
}

TEST(HostFaults, SettingsChangedManyTimesASecondUnderTraffic)
{
    const int port = freeTcpPort();
    const int otherPort = freeTcpPort();
    HostRun run({"--port", std::to_string(port), "--device", kCameraA, "--device", kCameraB});
    ASSERT_TRUE(run.waitUntilReady()) << run.process().errText();
    ASSERT_TRUE(run.waitForRelay(port, kRelayStart));

    const auto file = writeMessages(run.workDirectory() / "traffic.jsonl", {kCameraA, kCameraB}, 3000);
    ChildProcess appliance = startAppliance(port, file, "1000/s");
    for (int turn = 0; turn < 150; ++turn)
    {
        const std::string flag = turn % 2 ? "true" : "false";
        const std::string& device = turn % 3 ? kCameraA : kCameraB;
        run.process().writeLine("settings " + device + " enableDebugDump=" + flag + " enableMetadata="
            + (turn % 5 ? "true" : "false") + " showCounter=" + flag + " timeCorrection=" + std::to_string(turn));
        if (turn % 10 == 0)
            run.process().writeLine("engine-settings ServicePort=" + std::to_string(turn % 20 ? otherPort : port));
        if (turn % 25 == 0)
            run.process().writeLine(std::string("frames ") + (turn % 50 ? "on" : "off"));
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(run.command("frames on", "frames on"));
    EXPECT_TRUE(run.command("settings " + kCameraA + " enableMetadata=true", "settings delivered to " + kCameraA));
    EXPECT_EQ(appliance.wait(30s), 0) << appliance.errText();
    EXPECT_TRUE(alive(run));

    // Both ports stay bound: the relay never unbinds.
    EXPECT_TRUE(pathWorks(run, port, kCameraA));
    EXPECT_TRUE(pathWorks(run, otherPort, kCameraA));
    expectWholeLogLines(run);
    expectCleanQuit(run);
}

TEST(HostFaults, LogDirectoryNotWritable)
{
    const int port = freeTcpPort();
    const fs::path directory = fs::temp_directory_path() / ("korvalith_unwritable_" + std::to_string(::getpid()));
    fs::remove_all(directory);
    fs::create_directories(directory);
    fs::permissions(directory, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
        | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

    // Root writes anywhere: the host then runs as nobody, for whom the directory is read-only,
    // keeping only the right to bind the loopback endpoint's port below 1024. The build may lie
    // where nobody cannot reach it (a home directory): nobody runs copies of the tool and the
    // plugin from a directory of their own, and reads a sanitizer's suppressions from there too.
    const TempDirectory binaries;
    fs::path tool = kToolPath;
    fs::path plugin = kPluginPath;
    if (::geteuid() == 0)
    {
        fs::permissions(binaries.path(), fs::perms::owner_all | fs::perms::group_read
            | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        fs::copy_file(tool, binaries.path() / tool.filename());
        fs::copy_file(plugin, binaries.path() / plugin.filename());
        tool = binaries.path() / tool.filename();
        plugin = binaries.path() / plugin.filename();
    }
    std::vector<std::string> command{tool.string(), "host", "--plugin", plugin.string(),
        "--work-dir", directory.string(), "--port", std::to_string(port)};
    if (::geteuid() == 0)
    {
        std::vector<std::string> asNobody{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
            "--inh-caps=+net_bind_service", "--ambient-caps=+net_bind_service", "--"};
        if (const auto options = sanitizerOptionsReadableBy(binaries.path()); !options.empty())
        {
            asNobody.push_back("/usr/bin/env");
            asNobody.insert(asNobody.end(), options.begin(), options.end());
        }
        command.insert(command.begin(), asNobody.begin(), asNobody.end());
    }
    {
        ChildProcess host(command);
        ASSERT_TRUE(host.err().waitForText("korvalith host: ready: ", 10s)) << host.errText();
        std::this_thread::sleep_for(kRelayStart / 2 + 1s); //< no log line to wait for
        const TempDirectory scratch;
        bool delivered = false;
        for (int attempt = 0; attempt < 10 && !delivered; ++attempt)
        {
            EXPECT_EQ(sendMessages(port, {metaMessage(kCameraA, attempt)}, scratch.path()), 0);
            delivered = host.out().next(2s).has_value();
        }
        EXPECT_TRUE(delivered) << "no packet without a log file: " << host.errText();
        EXPECT_FALSE(host.wait(0ms)) << host.errText();
        host.writeLine("quit");
        EXPECT_EQ(host.wait(10s), 0) << host.errText();
    }
    EXPECT_THAT(std::vector<fs::path>(fs::directory_iterator(directory), fs::directory_iterator()), IsEmpty());
    fs::permissions(directory, fs::perms::owner_all);
    fs::remove_all(directory);
}

} // namespace
} // namespace korvalith::test
