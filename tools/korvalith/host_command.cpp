/*
 * Defines the `host` subcommand: it loads the plugin, creates the engine and the device agents,
 * starts the video frames and then obeys commands from standard input until told to stop. Parsing
 * fills a HostOptions, which the callback passes through runHostReportingErrors to runHost; that
 * sets the host up in order and ends in the loop of runCommands. The streams object is created
 * before the host and outlives it, because the host delivers its packets and messages there until
 * it is destroyed.
 */
#include "host_command.h"

#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include <engine/service_port.h>

#include "exit_status.h"
#include "host_commands.h"
#include "host_streams.h"
#include "input_lines.h"
#include "option_checks.h"
#include "plugin_host.h"
#include "plugin_options.h"
#include "setting_argument.h"
#include "stop_signal.h"

namespace korvalith::tool {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultFrameIntervalMs = 40;
// How soon a signal or the end of --duration is noticed while no command comes.
constexpr auto kInputWait = std::chrono::milliseconds(100);

struct HostOptions
{
    PluginOptions plugin;
    int port = 0; //< delivered only when given
    bool portGiven = false;
    std::vector<std::string> engineSettings;
    std::vector<std::string> devices;
    std::vector<std::string> deviceSettings;
    int frameIntervalMs = kDefaultFrameIntervalMs;
    std::int64_t firstFrameUs = 0;
    bool firstFrameGiven = false;
    double durationS = 0; //< 0: until quit or a signal
};

// The --port setting comes first, as text, then those of --engine-set in the order given. With
// neither option the result is empty, and runHost then delivers nothing.
Settings engineSettingsOf(const HostOptions& options)
{
    Settings settings;
    if (options.portGiven)
        settings.push_back({nx::vms_server_plugins::analytics::sample::kServicePortSetting, std::to_string(options.port)});
    for (auto& setting: parseSettings(options.engineSettings))
        settings.push_back(std::move(setting));
    return settings;
}

// Ends on quit, a signal, or the end of --duration; the end of the input does not end it.
void runCommands(PluginHost& host, const HostOptions& options, const Settings& deviceSettings, HostStreams& streams)
{
    const auto report = streams.reporter();
    // The signals are caught only while this loop runs. The previous handlers are back before
    // runHost releases the host, so a signal during the release has its former effect.
    const StopSignal stopSignal;
    // Fractions survive the conversion: 1.5 becomes 1500 ms on the steady clock, which changes of
    // the system time do not move.
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(options.durationS));
    HostCommands commands(host, deviceSettings, report);
    InputLines input(std::cin);
    for (;;)
    {
        // Done on every round, so drops are told even when no command comes.
        streams.reportDrops();
        if (stopSignal.requested())
        {
            report("stopping on a signal");
            return;
        }
        // A duration of 0 switches the deadline off; without this test the loop would end on its
        // first round.
        if (options.durationS > 0 && Clock::now() >= deadline)
        {
            report("stopping after " + std::to_string(options.durationS) + " s");
            return;
        }
        // The wait is bounded, so an idle host comes back to the checks above. A command runs on
        // this thread, so a signal or the deadline that comes meanwhile is noticed only after it
        // has finished.
        if (const auto line = input.next(kInputWait))
        {
            if (commands.run(*line) == HostCommands::Outcome::quit)
            {
                report("quit");
                return;
            }
        }
    }
}

// The host is a local variable: it is destroyed on return, before the caller reports the release.
// A missing engine gives the failure status, other trouble may come as an exception.
int runHost(const HostOptions& options, HostStreams& streams)
{
    const auto report = streams.reporter();
    const auto pluginPath = enterWorkDirectory(options.plugin);
    PluginHost host(pluginPath, streams.packetSink(), report);
    if (!host.createEngine())
        return kExitFailure;
    const Settings engineSettings = engineSettingsOf(options);
    // An empty map is not sent at all, which leaves the engine on its defaults.
    if (!engineSettings.empty())
        host.setEngineSettings(engineSettings);

    // Kept for the whole run, as runCommands hands the same settings to HostCommands for agents
    // added later.
    const Settings deviceSettings = parseSettings(options.deviceSettings);
    const auto devices = options.devices.empty() ? std::vector<std::string>{kDefaultDeviceId} : options.devices;
    for (const auto& deviceId: devices)
        host.addDevice(deviceId, deviceSettings);

    // With no interval the frames start paused; `frames on` runs them at the default rate.
    const bool framesOn = options.frameIntervalMs > 0;
    // VideoFrameClock refuses an interval of 0, so --frame-interval-ms 0 turns into 40 ms with the
    // frames off.
    const auto interval = std::chrono::milliseconds(framesOn ? options.frameIntervalMs : kDefaultFrameIntervalMs);
    // The wall clock is read here, after the agents are created, not when the options are parsed.
    // The flag decides, not the value, so a given timestamp of 0 is used as it is.
    host.startVideoFrames(interval, options.firstFrameGiven ? options.firstFrameUs : wallClockUs(), framesOn);
    report("ready: " + std::to_string(host.deviceIds().size()) + " device agent(s), frames "
        + (framesOn ? "every " + std::to_string(interval.count()) + " ms" : std::string("off")));

    runCommands(host, options, deviceSettings, streams);
    return kExitSuccess;
}

// The status starts as failure and changes only when runHost returns, so an exception ends in exit
// status 1 with its text reported. The streams are finished on both paths, after the last message.
int runHostReportingErrors(const HostOptions& options)
{
    HostStreams streams("korvalith host");
    int status = kExitFailure;
    try
    {
        status = runHost(options, streams);
        // The host is gone by now: agents, engine and plugin released, the library unloaded.
        if (status == kExitSuccess)
            streams.report("released the agents, the engine and the plugin");
    }
    catch (const std::exception& e)
    {
        streams.report(e.what());
    }
    streams.finish();
    return status;
}

// CLI11 takes an empty result as acceptance and any other text as the reason for refusal. "abc"
// fails the conversion and "-5" the range test; "0" passes.
CLI::Validator nonNegativeCheck()
{
    return CLI::Validator(
        [](std::string& text) -> std::string
        {
            long long value = -1;
            if (CLI::detail::lexical_cast(text, value) && value >= 0)
                return {};
            return "must be a whole number of 0 or more, not '" + text + "'";
        },
        "");
}

} // namespace

void addHostCommand(CLI::App& app)
{
    // Shared with the callback below: CLI11 writes into these fields while it parses, long after
    // this function has returned.
    const auto options = std::make_shared<HostOptions>();
    auto* command = app.add_subcommand("host",
        "Load the plugin as the video management server does and print every packet it hands over, "
        "one JSON line each.");
    command->footer(
        "Standard input takes one command per line:\n"
        "  settings ID KEY=VALUE...       deliver these settings to the agent of device ID\n"
        "  engine-settings KEY=VALUE...   deliver these settings to the engine\n"
        "  add ID | remove ID             create (with the --set settings) | release the agent of device ID\n"
        "  frames on | frames off         resume | pause the video frames\n"
        "  quit                           release agents, engine and plugin, and exit\n"
        "The end of standard input does not stop the host; --duration, quit, SIGINT or SIGTERM do.\n"
        "Packets go to standard output, everything else to standard error; each carried-out command\n"
        "is confirmed there (\"korvalith host: removed ID\"), each refused one with \"failed: LINE\".\n"
        "Nothing waits for a reader of the output: packets wait in a queue of " + std::to_string(HostStreams::kPacketQueue.lines)
        + ";\nwhat does not fit is dropped and counted on standard error.\n"
        "Exit status: 0; 1 when the plugin cannot be loaded or gives no engine; 2 bad arguments.\n");
    addPluginOptions(*command, options->plugin);
    // The option itself is kept, because only its count tells a given value from the default.
    const auto* port = command->add_option("--port", options->port,
        "Deliver the engine settings {\"ServicePort\": \"N\"} right after the engine is created; "
        "without it the engine gets no settings and listens on 9011")
        ->type_name("N");
    command->add_option("--engine-set", options->engineSettings,
            "Further engine setting, delivered with --port in the same map (repeatable)")
        ->type_name("KEY=VALUE")
        ->check(settingCheck());
    command->add_option("--device", options->devices,
            "Create a device agent for this device id, exactly as given (repeatable); default: "
            + std::string(kDefaultDeviceId))
        ->type_name("ID");
    command->add_option("--set", options->deviceSettings,
            "Device agent setting, delivered as one map to every agent right after it is created, "
            "also to those of `add` (repeatable); without any, the agents get no settings")
        ->type_name("KEY=VALUE")
        ->check(settingCheck());
    command->add_option("--frame-interval-ms", options->frameIntervalMs,
            "One compressed video frame to every agent each N ms; 0: no frames until `frames on`, "
            "which then runs them every " + std::to_string(kDefaultFrameIntervalMs) + " ms")
        ->type_name("N")
        ->check(nonNegativeCheck())
        ->capture_default_str();
    const auto* firstFrame = command->add_option("--first-frame-us", options->firstFrameUs,
            "Timestamp of the first frame in microseconds; frame n has first + n * interval; "
            "default: the time on the wall clock")
        ->type_name("N");
    command->add_option("--duration", options->durationS, "Exit after this many seconds (fractions allowed)")
        ->type_name("S")
        ->check(positiveNumberCheck());
    // Runs once the command line is parsed, so the counts are final. `--port 0` counts as given,
    // although 0 is also the default of the field.
    command->callback(
        [options, port, firstFrame]
        {
            options->portGiven = port->count() > 0;
            options->firstFrameGiven = firstFrame->count() > 0;
            finishCommand(runHostReportingErrors(*options));
        });
}

} // namespace korvalith::tool
