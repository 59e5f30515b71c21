/*
 * Plays the plugin's whole path once in this process: it loads the plugin with the sample cameras,
 * publishes the sample messages to its ingest port and collects what comes back. runDemo() fixes
 * the paths and loads the samples, runPlugin() owns the DemoOutput that the plugin's callbacks
 * fill, and runPluginInto() owns the host and the publisher. The steps there build on each other:
 * engine, settings, cameras, type names, video frames, relay, replay, quiet. The summary is made
 * and the log read only after the host is gone.
 */
#include "demo_command.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <protocol/setting_keys.h>
#include <nx/kit/log_files.h>

#include <tools/korvalith/appliance/appliance_publisher.h>
#include <tools/korvalith/appliance/endpoints.h>
#include <tools/korvalith/common/command_report.h>
#include <tools/korvalith/common/diagnostic_json.h>
#include <tools/korvalith/common/english_counts.h>
#include <tools/korvalith/common/executable_path.h>
#include <tools/korvalith/common/exit_status.h>
#include <tools/korvalith/common/json_lines.h>
#include <tools/korvalith/common/log_losses.h>
#include <tools/korvalith/common/other_cameras_in_log.h>
#include <tools/korvalith/common/packet_json.h>
#include <tools/korvalith/common/sample_folder.h>
#include <tools/korvalith/host/packet_printer.h>
#include <tools/korvalith/host/plugin_host.h>
#include <tools/korvalith/host/plugin_options.h>
#include <tools/korvalith/host/sample_replay.h>

#include "demo_summary.h"

namespace korvalith::tool {

namespace {

namespace fs = std::filesystem;
namespace sample = nx::vms_server_plugins::analytics::sample;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

/** Relative to the directory of the tool: build/demo beside build/bin. */
constexpr const char* kDefaultWorkDirectoryFromToolDir = "../demo";
constexpr int kCurrentLogFile = 0; //< the lines of this load
constexpr auto kFrameInterval = 40ms;
/** After the last message: done once no packet has come for kQuietTime, at most kMaxDrain. */
constexpr auto kQuietTime = 1s;
constexpr auto kMaxDrain = 5s;
constexpr auto kDrainPoll = 50ms;

struct DemoOptions
{
    PluginOptions plugin;
    std::string samplesDirectory; //< empty: the samples beside the tool
    int port = kDefaultServicePort;
};

const CommandReport report("demo");

fs::path workDirectoryOf(const PluginOptions& options)
{
    const fs::path directory = options.workDirectory.empty()
        ? executablePath().parent_path() / kDefaultWorkDirectoryFromToolDir
        : fs::path(options.workDirectory);
    fs::create_directories(directory);
    return fs::absolute(directory).lexically_normal();
}

/**
 * What the agents hand over: printed at once and kept for the summary. The plugin's threads call
 * in one at a time (HostOutput sees to it); the lock is for the demo's own thread.
 */
class DemoOutput
{
public:
    void setTypeNames(const TypeNames& names)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Until this is called packets are kept but not printed, so it has to come before the
        // first packet that should be shown.
        m_printer.emplace(std::cout, names);
    }

    void packet(const std::string& deviceId, const nx::sdk::analytics::IMetadataPacket& packet)
    {
        // The JSON is built before the lock is taken, so the demo's thread, which polls
        // lastPacket(), waits only for the printing and storing.
        json line = packetToJson(deviceId, &packet);
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_printer)
            m_printer->print(line);
        m_packets.push_back(std::move(line));
        m_lastPacket = Clock::now();
    }

    void diagnostic(const DiagnosticSource& source, const nx::sdk::analytics::IPluginDiagnosticEvent& event)
    {
        json line = diagnosticToJson(source, &event);
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_diagnostics.push_back(std::move(line));
    }

    Clock::time_point lastPacket() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastPacket;
    }

    std::vector<json> takePackets()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // The result is moved out while the guard still holds the lock; a second call would find
        // only the packets that came since.
        return std::move(m_packets);
    }

    std::vector<json> takeDiagnostics()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return std::move(m_diagnostics);
    }

private:
    mutable std::mutex m_mutex;
    std::optional<PacketPrinter> m_printer;
    std::vector<json> m_packets;
    std::vector<json> m_diagnostics;
    Clock::time_point m_lastPacket = Clock::now();
};

void waitUntilQuiet(const DemoOutput& output)
{
    const auto start = Clock::now();
    const auto deadline = start + kMaxDrain;
    // Quiet is counted from the start of the wait or from the last packet, whichever is later, so
    // an old packet cannot cut the wait short. With no packet it ends after about 1 s, with the
    // last one at 0.3 s after about 1.3 s, and with a steady stream after about 5 s.
    while (Clock::now() < deadline && Clock::now() - std::max(start, output.lastPacket()) < kQuietTime)
        std::this_thread::sleep_for(kDrainPoll);
}

TypeNames typeNamesOf(const PluginHost& host, const std::string& deviceId)
{
    const auto manifest = host.deviceManifest(deviceId);
    if (!manifest)
        return {};
    // Without exceptions, text that is not JSON gives a discarded value, which is passed on to
    // TypeNames instead of ending the demo here.
    return TypeNames(json::parse(*manifest, nullptr, /*allow_exceptions*/ false));
}

struct DemoRun
{
    // Stays false on every early return of runPluginInto(), which is how runDemo() knows that a
    // step failed.
    bool replayed = false;
    TypeNames names;
    std::vector<json> packets;
    std::vector<json> diagnostics; //< those that came until the plugin was released
};

DemoRun runPluginInto(DemoOutput& output, const std::string& pluginPath, const DemoOptions& options,
    const std::vector<JsonLine>& messages, const fs::path& logPath);

/** Runs the plugin, from loading to release. */
DemoRun runPlugin(const std::string& pluginPath, const DemoOptions& options, const std::vector<JsonLine>& messages,
    const fs::path& logPath)
{
    // Declared here and not beside the host because the host's callbacks refer to it:
    // runPluginInto() destroys the host on return, while the output lives on to be asked for the
    // diagnostics that came during the release.
    DemoOutput output;
    DemoRun run = runPluginInto(output, pluginPath, options, messages, logPath);
    // The agents and the engine are gone by now: whatever they had to tell has come.
    run.diagnostics = output.takeDiagnostics();
    return run;
}

DemoRun runPluginInto(DemoOutput& output, const std::string& pluginPath, const DemoOptions& options,
    const std::vector<JsonLine>& messages, const fs::path& logPath)
{
    DemoRun run;
    PluginHost host(pluginPath,
        [&output](const std::string& deviceId, const auto& packet) { output.packet(deviceId, packet); }, report,
        [&output](const DiagnosticSource& source, const auto& event) { output.diagnostic(source, event); });
    // The engine must exist before it is given settings, and the second step is skipped if the
    // first fails. The port travels as text.
    if (!host.createEngine() || !host.setEngineSettings({{sample::kServicePortSetting, std::to_string(options.port)}}))
        return run;
    for (const auto& cameraId: kSampleCameraIds)
    {
        if (!host.addDevice(cameraId, kShowEverySetting))
            return run;
    }
    // The first camera's manifest names the types for all cameras. The names are set before the
    // frames start, so that packets which follow are printed.
    run.names = typeNamesOf(host, kSampleCameraIds.front());
    output.setTypeNames(run.names);
    host.startVideoFrames(kFrameInterval, wallClockUs(), /*running*/ true);

    std::cout << "Plugin loaded with cameras " << cameraLabel(kSampleCameraIds[0]) << " and " << cameraLabel(kSampleCameraIds[1])
              << "; the engine listens on port " << options.port << " in 5 s (log: " << logPath.string() << ")\n"
              << std::flush;
    // Declared after the host, so it is destroyed first: messages still leaving while it closes do
    // so before the host goes.
    AppliancePublisher publisher(localIngestEndpoint(options.port));
    // A ZeroMQ publisher discards what it sends before a subscription has reached it, so nothing
    // is replayed until waitForRelay() has returned true.
    if (!waitForRelay(publisher, logPath, options.port, report))
        return run;
    std::cout << "Replaying " << counted(messages.size(), "sample message") << " from " << options.samplesDirectory << "\n\n"
              << std::flush;
    replay(publisher, messages);
    waitUntilQuiet(output);
    run.replayed = true;
    // Taken after the quiet: a packet that comes later is still printed but is not in the summary.
    run.packets = output.takePackets();
    return run;
}

DemoSummary summarise(const DemoRun& run, const std::vector<JsonLine>& messages)
{
    DemoSummary summary(kSampleCameraIds, run.names);
    for (const auto& message: messages)
        summary.messageSent(message.text);
    for (const auto& packet: run.packets)
        summary.packet(packet);
    return summary;
}

int runDemo(DemoOptions options)
{
    try
    {
        const fs::path samples = options.samplesDirectory.empty() ? defaultSampleFolder() : fs::path(options.samplesDirectory);
        // Both directories are made absolute before enterWorkDirectory(), so they name the same
        // place whatever the current directory is afterwards.
        options.samplesDirectory = fs::absolute(samples).lexically_normal().string();
        const auto messages = loadSamples(options.samplesDirectory);
        options.plugin.workDirectory = workDirectoryOf(options.plugin).string();
        const fs::path logPath = fs::path(options.plugin.workDirectory) / nx::kit::LogFiles::fileName(kCurrentLogFile);
        const auto pluginPath = enterWorkDirectory(options.plugin);

        const DemoRun run = runPlugin(pluginPath, options, messages, logPath);
        if (!run.replayed)
            return kExitFailure;
        // The agents and the engine are gone by now: the log is complete.
        const DemoSummary summary = summarise(run, messages);
        const auto logLines = readLogLines(logPath.string());
        const auto losses = lossesInLog(logLines);
        summary.print(std::cout, losses, logPath.string());
        printDiagnostics(std::cout, run.diagnostics, losses, otherCameraMessagesInLog(logLines));
        // A replay that ran to its end still fails if nothing came back; the summary is printed
        // before that, with the losses that may explain it.
        if (summary.packetsReceived() == 0)
        {
            report("no packet came back: do the samples name the demo's cameras in their src_uuid?");
            return kExitFailure;
        }
        return kExitSuccess;
    }
    catch (const std::exception& e)
    {
        report(e.what());
        return kExitFailure;
    }
}

} // namespace

void addDemoCommand(CLI::App& app)
{
    // Shared with the callback, which runs after this function has returned; runDemo() gets a copy
    // to complete with the resolved directories.
    const auto options = std::make_shared<DemoOptions>();
    auto* command = app.add_subcommand("demo",
        "Show the whole path: load the plugin with two cameras, replay the sample traffic into its "
        "ingest port, print the packets it hands over and a summary; ends by itself.");
    command->footer(
        "Takes about 10 to 20 seconds: the engine starts listening 5 s after it is created.\n"
        "The plugin's log files go to --work-dir, by default the demo folder of the build (build/demo).\n"
        "Exit status: 0 packets shown; 1 the plugin, the ports or the samples failed; 2 bad arguments.\n");
    addPluginOptions(*command, options->plugin);
    command->add_option("--samples", options->samplesDirectory,
            "Directory of the sample traffic, *.jsonl files replayed in name order; by default the "
            "samples that travel with the tool, ../samples from its folder")
        ->type_name("DIR");
    command->add_option("--port", options->port, "Ingest port of the engine (its ServicePort setting)")
        ->type_name("N")
        ->check(CLI::Range(1, 65535))
        ->capture_default_str();
    command->callback([options] { finishCommand(runDemo(*options)); });
}

} // namespace korvalith::tool
