#include "view_command.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <loop_kit/stoppable_thread.h>
#include <nx/kit/log_files.h>

#include <tools/korvalith/appliance/appliance_publisher.h>
#include <tools/korvalith/appliance/endpoints.h>
#include <tools/korvalith/common/command_report.h>
#include <tools/korvalith/common/diagnostic_json.h>
#include <tools/korvalith/common/exit_status.h>
#include <tools/korvalith/common/packet_json.h>
#include <tools/korvalith/common/sample_folder.h>
#include <tools/korvalith/host/broken_pipe.h>
#include <tools/korvalith/host/host_session.h>
#include <tools/korvalith/host/line_writer.h>
#include <tools/korvalith/host/sample_replay.h>
#include <tools/korvalith/host/type_names.h>

#include "view_hub.h"
#include "view_log_tail.h"
#include "view_server.h"

namespace korvalith::tool {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nx::vms_server_plugins::analytics::sample::StopSignal;
using nx::vms_server_plugins::analytics::sample::StoppableThread;

constexpr const char* kDefaultListen = "127.0.0.1:8090";
/** Messages queued for one page; a page further behind loses the oldest. */
constexpr std::size_t kQueuePerPage = 1024;
// 8 MiB, a bound beside the one on the number of messages, so that a few large messages cannot
// hold much memory.
constexpr std::size_t kQueueBytesPerPage = 8u << 20;
constexpr std::size_t kMaxPages = 32;
/** The diagnostic events waiting for standard output: they come at most a few a minute. */
constexpr LineWriter::Bounds kDiagnosticQueue{256, 1u << 20};
constexpr auto kLogPoll = 200ms;
constexpr auto kFiguresEvery = 1s;
constexpr int kCurrentLogFile = 0; //< the lines of this load

struct ViewOptions
{
    HostOptions host;
    std::string listen = kDefaultListen;
    std::string samplesDirectory; //< empty: no replay
    bool noToken = false;
};

const CommandReport report("view");

/** With --samples and no --device or --set: the cameras of the samples, reporting everything. */
HostOptions hostOptionsOf(const ViewOptions& options)
{
    // Works on a copy, so the parsed options stay as given. The two defaults are independent: with
    // --device but no --set, the chosen devices still report everything.
    HostOptions host = options.host;
    if (options.samplesDirectory.empty())
        return host;
    if (host.devices.empty())
        host.devices = kSampleCameraIds;
    if (host.deviceSettings.empty())
    {
        // Written back as KEY=VALUE text, the form in which HostOptions holds settings from the
        // command line.
        for (const auto& setting: kShowEverySetting)
            host.deviceSettings.push_back(setting.key + "=" + setting.value);
    }
    return host;
}

// Takes the names from the first agent's manifest alone and uses them for the whole page. Without
// an agent or a manifest the result is an empty object.
nlohmann::json typeNamesOf(PluginHost& host)
{
    const auto ids = host.deviceIds();
    const auto manifest = ids.empty() ? std::nullopt : host.deviceManifest(ids.front());
    if (!manifest)
        return nlohmann::json::object();
    // Text that is not valid JSON parses to a discarded value, which TypeNames ignores, so the
    // page gets no names rather than an error.
    return TypeNames(nlohmann::json::parse(*manifest, nullptr, /*allow_exceptions*/ false)).all();
}

void followLog(const StopSignal& stop, ViewHub& hub, const std::string& logPath)
{
    LogTail log(logPath);
    auto nextFigures = std::chrono::steady_clock::now();
    while (!stop.requested())
    {
        hub.logLines(log.newLines());
        if (std::chrono::steady_clock::now() >= nextFigures)
        {
            hub.tick();
            nextFigures += kFiguresEvery;
        }
        (void) stop.waitUntil(std::chrono::steady_clock::now() + kLogPoll);
    }
}

void replaySamples(const StopSignal& stop, const std::vector<JsonLine>& messages, int port,
    const fs::path& logPath)
{
    try
    {
        AppliancePublisher publisher(localIngestEndpoint(port));
        if (!waitForRelay(publisher, logPath, port, report))
            return;
        replay(publisher, messages, [&stop] { return stop.requested(); });
        if (!stop.requested())
            report("replayed " + std::to_string(messages.size()) + " sample messages");
    }
    catch (const std::exception& e)
    {
        report("cannot replay the samples: " + std::string(e.what()));
    }
}

int runView(const ViewOptions& options)
{
    ignoreBrokenPipes();
    const HostOptions hostOptions = hostOptionsOf(options);
    const auto listen = ListenAddress::parse(options.listen);
    std::vector<JsonLine> samples;
    if (!options.samplesDirectory.empty())
        samples = loadSamples(fs::absolute(options.samplesDirectory));

    ViewHub hub(ViewState({}, nlohmann::json::object(), {}), kQueuePerPage, kQueueBytesPerPage, kMaxPages);
    // Bound first, so that a port in use is said before the plugin is loaded.
    ViewServer server(listen, hub, kMaxPages, options.noToken ? std::string() : RequestGate::newToken());
    // The diagnostic events also go to standard output, as `korvalith host` prints them; a
    // reader that does not read never holds up the plugin.
    LineWriter diagnosticLines(NonBlockingOutput::Stream::standardOutput, kDiagnosticQueue);
    HostSession session(hostOptions,
        [&hub](const std::string& deviceId, const auto& packet) { hub.packet(deviceId, packet); }, report,
        [&hub, &diagnosticLines](const DiagnosticSource& source, const auto& event)
        {
            const auto line = diagnosticToJson(source, &event);
            diagnosticLines.write(jsonLine(line));
            hub.diagnostic(line);
        });
    // The host has entered the work directory, where the plugin writes its log.
    const fs::path logPath = fs::current_path() / nx::kit::LogFiles::fileName(kCurrentLogFile);
    if (!session.start())
        return kExitFailure;
    hub.describeHost(typeNamesOf(session.host()), session.host().deviceIds());

    server.serve();
    report("the page is at " + server.pageUrl());
    const StoppableThread logFollower([&hub, &logPath](const StopSignal& stop) { followLog(stop, hub, logPath.string()); });
    std::optional<StoppableThread> replayer;
    if (!samples.empty())
    {
        const int port = hostOptions.portGiven ? hostOptions.port : kDefaultServicePort;
        replayer.emplace([&samples, port, &logPath](const StopSignal& stop)
            { replaySamples(stop, samples, port, logPath); });
    }
    session.run();
    return kExitSuccess;
}

bool isLoopback(const std::string& host)
{
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

// Parses only to learn whether it throws: the text of the exception becomes CLI11's reason for
// refusal, and the parsed address is dropped. runView parses the text again for use.
CLI::Validator listenCheck()
{
    return CLI::Validator(
        [](std::string& text) -> std::string
        {
            try
            {
                ListenAddress::parse(text);
                return {};
            }
            catch (const std::invalid_argument& e)
            {
                return e.what();
            }
        },
        "");
}

} // namespace

void addViewCommand(CLI::App& app)
{
    const auto options = std::make_shared<ViewOptions>();
    auto* command = app.add_subcommand("view",
        "Host the plugin as `korvalith host` does and show what its agents hand over on a live web page: "
        "each camera's boxes, tracks, events, figures and losses, and the engine's ports.");
    command->footer(std::string(kHostCommandsHelp) +
        "The page's address is printed on standard error once the server listens. The page shows what\n"
        "the cameras' traffic holds, personal data among it (names, plates, attributes of faces):\n"
        "it listens on 127.0.0.1 unless --listen names another address, answers only requests that\n"
        "name the page's address in their Host, and streams the traffic only with this run's token,\n"
        "which the page takes from the printed address and keeps in its tab (never in a cookie);\n"
        "GET and HEAD only, without a body, each within a few KiB.\n"
        "Exit status: 0; 1 when the plugin, the engine or the address fails; 2 bad arguments.\n");
    addHostOptions(*command, options->host);
    command->add_option("--listen", options->listen, "Serve the page at this address; port 0 picks a free one")
        ->type_name("ADDR:PORT")
        ->check(listenCheck())
        ->capture_default_str();
    command->add_flag("--no-token", options->noToken,
        "Serve the page without the token, to scripts as well: only with a loopback --listen address");
    auto* samples = command->add_option("--samples", options->samplesDirectory,
            "Replay the *.jsonl files of this directory (in name order) into the ingest port once the "
            "engine listens; without DIR the samples that travel with the tool (../samples from its "
            "folder). Without --device and --set, the agents are the samples' two cameras, set to "
            "report everything")
        ->type_name("[DIR]")
        ->expected(0, 1)
        ->check(CLI::ExistingDirectory);
    command->callback(
        [options, command, samples]
        {
            if (samples->count() > 0 && options->samplesDirectory.empty())
                options->samplesDirectory = defaultSampleFolder().string();
            finishHostOptions(*command, options->host);
            if (options->noToken && !isLoopback(ListenAddress::parse(options->listen).host))
                throw CLI::ValidationError("--no-token", "only with a loopback --listen address (127.0.0.1, [::1], localhost)");
            finishCommand(runReportingErrors([&options] { return runView(*options); }, report));
        });
}

} // namespace korvalith::tool
