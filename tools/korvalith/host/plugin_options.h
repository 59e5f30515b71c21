#pragma once

#include <string>

namespace CLI { class App; }

namespace korvalith::tool {

/** The device agent that a host creates when it is given no device id. */
inline constexpr const char* kDefaultDeviceId = "{6A5B4C3D-2E1F-4A0B-9C8D-7E6F5A4B3C2D}";

/** What every subcommand that loads the plugin library takes: --plugin FILE and --work-dir DIR. */
struct PluginOptions
{
    std::string pluginPath; //< empty: the library built beside the tool
    std::string workDirectory; //< empty: stay where we are
};

void addPluginOptions(CLI::App& command, PluginOptions& options);

/**
 * Changes to the work directory, where the plugin writes its log files, and returns the plugin
 * path made absolute first, so that a relative --plugin still means what it meant where the user
 * typed it. Throws std::runtime_error when the directory cannot be entered.
 */
std::string enterWorkDirectory(const PluginOptions& options);

} // namespace korvalith::tool
