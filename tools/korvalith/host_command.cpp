#include "host_command.h"

#include <iostream>
#include <memory>
#include <stdexcept>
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
    const auto line = packetToJson(deviceId, &packet)
        .dump(-1, ' ', /*ensure_ascii*/ false, nlohmann::json::error_handler_t::replace);
    std::cout << (line + "\n") << std::flush;
}

int runHost(const HostOptions& options)
{
    HostSession session(options, printPacket, report);
    if (!session.start())
        return kExitFailure;
    session.run();
    return kExitSuccess;
}

int runHostReportingErrors(const HostOptions& options)
{
    try
    {
        const int status = runHost(options);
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
            finishCommand(runHostReportingErrors(*options));
        });
}

} // namespace korvalith::tool
