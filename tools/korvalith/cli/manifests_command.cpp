#include "manifests_command.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <tools/korvalith/common/command_report.h>
#include <tools/korvalith/common/exit_status.h>
#include <tools/korvalith/host/plugin_host.h>
#include <tools/korvalith/host/plugin_options.h>

namespace korvalith::tool {

namespace {

using nlohmann::json;

struct ManifestsOptions
{
    PluginOptions plugin;
    std::string deviceId = kDefaultDeviceId;
};

const CommandReport report("manifests");

/** The manifest as a JSON value; null, with a reported line, when there is none or it is no JSON. */
json parsedManifest(const char* whose, const std::optional<std::string>& text)
{
    if (!text)
        return nullptr;
    // Text that does not parse, an empty string included, is reported and becomes null like a
    // missing manifest, so the remaining manifests are still collected.
    try
    {
        return json::parse(*text);
    }
    catch (const json::parse_error& e)
    {
        report(std::string("the ") + whose + " manifest is no JSON: " + e.what());
        return nullptr;
    }
}

json collectManifests(PluginHost& host, const std::string& deviceId)
{
    // All three keys exist from the start, so an early return still gives a complete document. If
    // the engine cannot be created, only "plugin" can hold a value.
    json manifests = {{"plugin", parsedManifest("plugin", host.pluginManifest())}, {"engine", nullptr},
        {"deviceAgent", nullptr}};
    if (!host.createEngine())
        return manifests;
    manifests["engine"] = parsedManifest("engine", host.engineManifest());
    if (host.addDevice(deviceId))
        manifests["deviceAgent"] = parsedManifest("device agent", host.deviceManifest(deviceId));
    return manifests;
}

int runManifests(const ManifestsOptions& options)
{
    // Declared outside the try block so that it outlives the host, which is destroyed before the
    // document is printed.
    json manifests;
    try
    {
        // Runs before the host is built, which needs the path returned here.
        const auto pluginPath = enterWorkDirectory(options.plugin);
        // Packets are discarded by the empty handler, as only the manifests are wanted; the host's
        // messages go to this command's report.
        PluginHost host(pluginPath, [](const std::string&, const auto&) {}, report);
        manifests = collectManifests(host, options.deviceId);
    }
    catch (const std::exception& e)
    {
        report(e.what());
        return kExitFailure;
    }
    // With the replace handler, invalid UTF-8 would be printed as a replacement character; the
    // default handler would throw here, outside the try block.
    std::cout << manifests.dump(2, ' ', /*ensure_ascii*/ false, json::error_handler_t::replace) << std::endl;
    for (const auto& [key, manifest]: manifests.items())
    {
        // One null is enough to fail, but only after the document is out, so a caller gets both
        // the partial result and the status.
        if (manifest.is_null())
            return kExitFailure;
    }
    return kExitSuccess;
}

} // namespace

void addManifestsCommand(CLI::App& app)
{
    const auto options = std::make_shared<ManifestsOptions>();
    auto* command = app.add_subcommand("manifests",
        "Print the manifests of the plugin, its engine and a device agent as one JSON document "
        "{\"plugin\", \"engine\", \"deviceAgent\"}.");
    command->footer(
        "A manifest that cannot be had is null in the document, with the reason on standard error.\n"
        "Exit status: 0 all three printed; 1 any missing or the plugin cannot be loaded; 2 bad arguments.\n");
    addPluginOptions(*command, options->plugin);
    command->add_option("--device", options->deviceId, "Device id of the agent to create")
        ->type_name("ID")
        ->capture_default_str();
    command->callback([options] { finishCommand(runManifests(*options)); });
}

} // namespace korvalith::tool
