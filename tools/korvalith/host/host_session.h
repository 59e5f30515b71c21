#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <tools/korvalith/common/setting_argument.h>

#include "host_output.h"
#include "plugin_host.h"
#include "plugin_options.h"

namespace CLI { class App; }

namespace korvalith::tool {

/** The interval of the video frames when none is given, and of `frames on` after --frame-interval-ms 0. */
inline constexpr int kDefaultFrameIntervalMs = 40;

/**
 * The options of a command that hosts the plugin as `korvalith host` does: the plugin, the
 * engine's settings, the device agents with their settings, the video frames and how long to run.
 */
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

/**
 * --plugin, --work-dir, --port, --engine-set, --device, --set, --frame-interval-ms,
 * --first-frame-us and --duration. Call finishHostOptions() in the command's callback.
 */
void addHostOptions(CLI::App& command, HostOptions& options);
void finishHostOptions(const CLI::App& command, HostOptions& options);

/** The standard input commands of a host, for a command's help text. */
extern const char* const kHostCommandsHelp;

/**
 * Runs a command that hosts the plugin: its exit status, after which the host has been released
 * (reported when it succeeded), or 1 with the reason reported when it throws.
 */
int runReportingErrors(const std::function<int()>& run, const HostOutput::Reporter& report);

/**
 * One hosting of the plugin: loads it, creates the engine with its settings and the device agents
 * with theirs and starts the video frames; run() then carries out the commands of standard input
 * until quit, a signal or the end of --duration. Packets go to onPacket, the plugin's diagnostic
 * events to onDiagnostic, the host's own lines to report.
 */
class HostSession
{
public:
    /** Enters the work directory and loads the plugin. Throws as PluginHost does. */
    HostSession(const HostOptions& options, HostOutput::PacketSink onPacket, HostOutput::Reporter report,
        HostOutput::DiagnosticSink onDiagnostic = {});

    /** False when the engine cannot be created. */
    bool start();

    /**
     * eachTurn, when given, runs on this thread at least every tenth of a second meanwhile.
     * outputClosed, when given, is asked as often: once true, the host quits as on `quit`, for a
     * reader of its output that went away.
     */
    void run(const std::function<void()>& eachTurn = {}, const std::function<bool()>& outputClosed = {});

    PluginHost& host() { return m_host; }

private:
    const HostOptions m_options;
    const HostOutput::Reporter m_report;
    PluginHost m_host;
    Settings m_deviceSettings;
};

} // namespace korvalith::tool
