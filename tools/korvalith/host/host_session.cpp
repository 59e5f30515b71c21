/*
 * Turns command-line options into one hosted run of the plugin and drives that run from a single
 * loop. addHostOptions() binds the options before the parse and finishHostOptions() notes after it
 * which ones were given; both have to be done before a HostSession is built, because it keeps a
 * copy. start() creates the engine, delivers its settings, adds the agents and only then starts
 * the frames. run() comes after it, since it hands the device settings parsed in start() to the
 * commands, and takes turns between the caller's work, the stop conditions and one input line.
 */
#include "host_session.h"

#include <chrono>
#include <iostream>
#include <utility>

#include <CLI/CLI.hpp>

#include <protocol/setting_keys.h>

#include <tools/korvalith/common/english_counts.h>
#include <tools/korvalith/common/exit_status.h>
#include <tools/korvalith/common/option_checks.h>
#include <tools/korvalith/common/stop_signal.h>

#include "host_commands.h"
#include "input_lines.h"

namespace korvalith::tool {

namespace {

using Clock = std::chrono::steady_clock;

/** How soon a signal or the end of --duration is noticed while no command comes. */
constexpr auto kInputWait = std::chrono::milliseconds(100);

// The port comes first and the further settings follow in the order given: --port 9100 with
// --engine-set a=b yields two entries, the port as the text "9100" and then a=b. With neither
// option the list is empty, and start() then makes no settings call.
Settings engineSettingsOf(const HostOptions& options)
{
    Settings settings;
    if (options.portGiven)
        settings.push_back({nx::vms_server_plugins::analytics::sample::kServicePortSetting, std::to_string(options.port)});
    for (auto& setting: parseSettings(options.engineSettings))
        settings.push_back(std::move(setting));
    return settings;
}

// CLI11 takes an empty result as acceptance and other text as the error to show. So "0" passes,
// while "-1" parses but fails the range test and "abc" fails to parse.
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

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope is otherwise local to its own source file.
const char* const kHostCommandsHelp =
    "Standard input takes one command per line:\n"
    "  settings ID KEY=VALUE...       deliver these settings to the agent of device ID\n"
    "  engine-settings KEY=VALUE...   deliver these settings to the engine\n"
    "  add ID | remove ID             create (with the --set settings) | release the agent of device ID\n"
    "  frames on | frames off         resume | pause the video frames\n"
    "  quit                           release agents, engine and plugin, and exit\n"
    "The end of standard input does not stop the host; --duration, quit, SIGINT or SIGTERM do.\n";

// CLI11 keeps references to the fields and writes them during the parse, so `options` has to
// outlive it and must not be moved in between.
void addHostOptions(CLI::App& command, HostOptions& options)
{
    addPluginOptions(command, options.plugin);
    command.add_option("--port", options.port,
            "Deliver the engine settings {\"ServicePort\": \"N\"} right after the engine is created; "
            "without it the engine gets no settings and listens on 9011")
        ->type_name("N");
    command.add_option("--engine-set", options.engineSettings,
            "Further engine setting, delivered with --port in the same map (repeatable)")
        ->type_name("KEY=VALUE")
        ->check(settingCheck());
    command.add_option("--device", options.devices,
            "Create a device agent for this device id, exactly as given (repeatable); default: "
            + std::string(kDefaultDeviceId))
        ->type_name("ID");
    command.add_option("--set", options.deviceSettings,
            "Device agent setting, delivered as one map to every agent right after it is created, "
            "also to those of `add` (repeatable); without any, the agents get no settings")
        ->type_name("KEY=VALUE")
        ->check(settingCheck());
    // capture_default_str() reads the field at this moment, so the help shows 40 unless the caller
    // has set another value beforehand.
    command.add_option("--frame-interval-ms", options.frameIntervalMs,
            "One compressed video frame to every agent each N ms; 0: no frames until `frames on`, "
            "which then runs them every " + std::to_string(kDefaultFrameIntervalMs) + " ms")
        ->type_name("N")
        ->check(nonNegativeCheck())
        ->capture_default_str();
    command.add_option("--first-frame-us", options.firstFrameUs,
            "Timestamp of the first frame in microseconds; frame n has first + n * interval; "
            "default: the time on the wall clock")
        ->type_name("N");
    command.add_option("--duration", options.durationS, "Exit after this many seconds (fractions allowed)")
        ->type_name("S")
        ->check(positiveNumberCheck());
}

// Needs the parsed command, and the same one that addHostOptions() filled, because CLI11 throws
// for an option name it does not know. The value alone cannot tell an option left out from one
// given as 0: --first-frame-us 0 starts at timestamp 0, while leaving it out starts at the wall
// clock.
void finishHostOptions(const CLI::App& command, HostOptions& options)
{
    options.portGiven = command.count("--port") > 0;
    options.firstFrameGiven = command.count("--first-frame-us") > 0;
}

// The success line is true only if `run` owns the session itself, so that returning from it has
// destroyed the host. Another status is passed on without a line, and an exception not derived
// from std::exception goes through to the caller.
int runReportingErrors(const std::function<int()>& run, const HostOutput::Reporter& report)
{
    try
    {
        const int status = run();
        // The host is gone by now: agents, engine and plugin released, the library unloaded.
        if (status == kExitSuccess)
            report("released the agents, the engine and the plugin");
        return status;
    }
    catch (const std::exception& e)
    {
        report(e.what());
        return kExitFailure;
    }
}

// m_report takes its copy before `report` is moved into m_host; this relies on m_report being
// declared ahead of m_host. The work directory is entered while the arguments of m_host are
// evaluated, thus before the library is loaded.
HostSession::HostSession(const HostOptions& options, HostOutput::PacketSink onPacket, HostOutput::Reporter report,
    HostOutput::DiagnosticSink onDiagnostic):
    m_options(options),
    m_report(report),
    m_host(enterWorkDirectory(options.plugin), std::move(onPacket), std::move(report), std::move(onDiagnostic))
{
}

// Only a missing engine makes this fail. Refused settings or a refused agent are reported by
// m_host and the start goes on, so the ready line counts the agents that exist: the same id given
// twice yields "1 device agent".
bool HostSession::start()
{
    if (!m_host.createEngine())
        return false;
    const Settings engineSettings = engineSettingsOf(m_options);
    if (!engineSettings.empty())
        m_host.setEngineSettings(engineSettings);

    // Kept in a member because agents added later by command get the same settings.
    m_deviceSettings = parseSettings(m_options.deviceSettings);
    const auto devices = m_options.devices.empty() ? std::vector<std::string>{kDefaultDeviceId} : m_options.devices;
    for (const auto& deviceId: devices)
        m_host.addDevice(deviceId, m_deviceSettings);

    // With no interval the frames start paused; `frames on` runs them at the default rate.
    const bool framesOn = m_options.frameIntervalMs > 0;
    // An interval of 0 gives a paused clock of 40 ms, one of 100 a running clock of 100 ms. The
    // clock starts after the agents are added, so that they are there for the first frame.
    const auto interval = std::chrono::milliseconds(framesOn ? m_options.frameIntervalMs : kDefaultFrameIntervalMs);
    m_host.startVideoFrames(interval, m_options.firstFrameGiven ? m_options.firstFrameUs : wallClockUs(), framesOn);
    m_report("ready: " + counted(m_host.deviceIds().size(), "device agent") + ", frames "
        + (framesOn ? "every " + std::to_string(interval.count()) + " ms" : std::string("off")));
    return true;
}

/** Ends on quit, a signal, or the end of --duration; the end of the input does not end it. */
void HostSession::run(const std::function<void()>& eachTurn, const std::function<bool()>& outputClosed)
{
    const StopSignal stopSignal;
    // Counted from here, not from start(). Fractions survive the conversion: 1.5 becomes 1500 ms
    // in clock ticks. A duration of 0 gives a deadline that has passed at once, which is why the
    // loop tests durationS before it compares.
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(m_options.durationS));
    HostCommands commands(m_host, m_deviceSettings, m_report);
    InputLines input(std::cin);
    for (;;)
    {
        if (eachTurn)
            eachTurn();
        if (outputClosed && outputClosed())
        {
            m_report("quit: standard output was closed");
            return;
        }
        if (stopSignal.requested())
        {
            m_report("stopping on a signal");
            return;
        }
        if (m_options.durationS > 0 && Clock::now() >= deadline)
        {
            m_report("stopping after " + secondsText(m_options.durationS));
            return;
        }
        // The wait that paces the loop: without input a turn lasts about 100 ms. Taking one line
        // per turn lets the stop conditions be checked between two commands, even when many lines
        // are waiting.
        if (const auto line = input.next(kInputWait))
        {
            if (commands.run(*line) == HostCommands::Outcome::quit)
            {
                m_report("quit");
                return;
            }
        }
    }
}

} // namespace korvalith::tool
