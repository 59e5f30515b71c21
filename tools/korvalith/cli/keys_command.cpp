#include "keys_command.h"

#include <iostream>
#include <string>

#include <CLI/CLI.hpp>
#include <zmq.hpp>

#include <tools/korvalith/appliance/curve_keys.h>
#include <tools/korvalith/common/command_report.h>
#include <tools/korvalith/common/exit_status.h>

namespace korvalith::tool {

namespace {

constexpr const char* kPublicKeyLabel = "public-key: ";
constexpr const char* kSecretKeyLabel = "secret-key: ";

const CommandReport report("keys");

int runKeys()
{
    try
    {
        const auto keys = newCurveKeyPair();
        std::cout << kPublicKeyLabel << keys.publicKey << '\n' << kSecretKeyLabel << keys.secretKey << '\n'
                  << std::flush;
        return std::cout ? kExitSuccess : kExitFailure;
    }
    catch (const zmq::error_t& e)
    {
        report(std::string("cannot make a key pair: ") + e.what());
        return kExitFailure;
    }
}

} // namespace

void addKeysCommand(CLI::App& app)
{
    auto* command = app.add_subcommand("keys",
        "Print a new CURVE key pair: a line \"public-key: KEY\", then a line \"secret-key: KEY\".");
    command->footer(
        "Each KEY is 40 characters of Z85. The public key may go anywhere: into the engine's\n"
        "AllowedApplianceKeys for an appliance's pair, or to every appliance for the engine's pair.\n"
        "The secret key is printed here and nowhere else, only when asked for: it belongs in the\n"
        "engine's CurveSecretKey setting or with its one appliance, and no other command or log shows it.\n"
        "For a script: korvalith keys | sed -n 's/^secret-key: //p'\n"
        "Exit status: 0 printed; 1 ZeroMQ cannot make keys (built without CURVE).\n");
    command->callback([] { finishCommand(runKeys()); });
}

} // namespace korvalith::tool
