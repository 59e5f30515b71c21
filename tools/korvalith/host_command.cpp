#include "host_command.h"

#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "exit_status.h"
#include "host_session.h"
#include "packet_json.h"

namespace korvalith::tool {

namespace {

// One write per line, so that the lines of the plugin's threads and ours never mix.
void report(const std::string& text)
{
    std::cerr << ("korvalith host: " + text + "\n") << std::flush;
}

void printPacket(const std::string& deviceId, const nx::sdk::analytics::IMetadataPacket& packet)
{
    std::cout << (jsonLine(packetToJson(deviceId, &packet)) + "\n") << std::flush;
}

int runHost(const HostOptions& options)
{
    HostSession session(options, printPacket, report);
    if (!session.start())
        return kExitFailure;
    session.run();
    return kExitSuccess;
}

} // namespace

void addHostCommand(CLI::App& app)
{
    const auto options = std::make_shared<HostOptions>();
    auto* command = app.add_subcommand("host",
        "Load the plugin as the video management server does and print every packet it hands over, "
        "one JSON line each.");
    command->footer(std::string(kHostCommandsHelp) +
        "Packets go to standard output, everything else to standard error; each carried-out command\n"
        "is confirmed there (\"korvalith host: removed ID\"), each refused one with \"failed: LINE\".\n"
        "Exit status: 0; 1 when the plugin cannot be loaded or gives no engine; 2 bad arguments.\n");
    addHostOptions(*command, *options);
    command->callback(
        [options, command]
        {
            finishHostOptions(*command, *options);
            finishCommand(runReportingErrors([&options] { return runHost(*options); }, report));
        });
}

} // namespace korvalith::tool
