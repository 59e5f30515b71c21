/*
 * Runs the plugin in a host session and sends its packets, diagnostics and reports to the
 * process's output streams. The streams are created before the session and finished after it is
 * gone, since the session holds sinks that lead into them. The exit status comes from whether the
 * session started, or from the error wrapper when something throws.
 */
#include "host_command.h"

#include <exception>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include <tools/korvalith/common/exit_status.h>
#include <tools/korvalith/host/broken_pipe.h>
#include <tools/korvalith/host/host_session.h>
#include <tools/korvalith/host/host_streams.h>

namespace korvalith::tool {

namespace {

int runHost(const HostOptions& options, HostStreams& streams)
{
    HostSession session(options, streams.packetSink(), streams.reporter(), streams.diagnosticSink());
    if (!session.start())
        return kExitFailure;
    // The first callback reports dropped output, the second tells the session whether the output
    // has been closed.
    session.run([&streams] { streams.reportDrops(); }, [&streams] { return streams.outputClosed(); });
    return kExitSuccess;
}

int runHostReportingErrors(const HostOptions& options)
{
    // Comes before the streams and the plugin exist, so that no write can meet a closed pipe with
    // the default signal handling.
    ignoreBrokenPipes();
    HostStreams streams("korvalith host");
    const int status = runReportingErrors(
        [&options, &streams] { return runHost(options, streams); }, streams.reporter());
    // runHost() has returned by now and its session is destroyed, so whatever it passed to the
    // sinks while shutting down came before this.
    streams.finish();
    return status;
}

} // namespace

void addHostCommand(CLI::App& app)
{
    // Shared with the callback, which runs during parsing, after this function has returned.
    const auto options = std::make_shared<HostOptions>();
    auto* command = app.add_subcommand("host",
        "Load the plugin as the video management server does and print every packet it hands over, "
        "one JSON line each.");
    command->footer(std::string(kHostCommandsHelp) +
        "Packets and the plugin's diagnostic events go to standard output (an event's line has\n"
        "\"diagnostic\" in place of \"packet\"), everything else to standard error; each carried-out\n"
        "command is confirmed there (\"korvalith host: removed ID\"), each refused one with \"failed: LINE\".\n"
        "Nothing waits for a reader of the output: packets wait in a queue of " + std::to_string(HostStreams::kPacketQueue.lines)
        + ";\nwhat does not fit is dropped and counted on standard error.\n"
        "Exit status: 0; 1 when the plugin cannot be loaded or gives no engine; 2 bad arguments.\n");
    addHostOptions(*command, *options);
    command->callback(
        [options, command]
        {
            finishHostOptions(*command, *options);
            finishCommand(runHostReportingErrors(*options));
        });
}

} // namespace korvalith::tool
