/*
 * Registers the plugin options on a command and later turns them into an absolute plugin path and
 * a changed working directory. Parsing has to come between the two calls, since
 * enterWorkDirectory() reads what CLI11 stored in the options.
 */
#include "plugin_options.h"

#include <filesystem>
#include <stdexcept>

#include <CLI/CLI.hpp>

#include "plugin_library.h"

namespace korvalith::tool {

namespace fs = std::filesystem;

void addPluginOptions(CLI::App& command, PluginOptions& options)
{
    // The options are bound by reference and must outlive the parsing; the default path appears in
    // the help text alone, and pluginPath stays empty without the flag.
    command.add_option("--plugin", options.pluginPath,
            "The plugin library; default: the one built beside this tool (" + defaultPluginLibraryPath() + ")")
        ->type_name("FILE");
    command.add_option("--work-dir", options.workDirectory,
            "Change to this directory before loading the plugin; its log_korvalith_*.log files land here")
        ->type_name("DIR")
        ->check(CLI::Validator(CLI::ExistingDirectory).description(""));
}

std::string enterWorkDirectory(const PluginOptions& options)
{
    const fs::path plugin = options.pluginPath.empty() ? defaultPluginLibraryPath() : options.pluginPath;
    const std::string absolutePlugin = fs::absolute(plugin).lexically_normal().string();
    if (!options.workDirectory.empty())
    {
        std::error_code error;
        fs::current_path(options.workDirectory, error);
        if (error)
            throw std::runtime_error("cannot enter the work directory '" + options.workDirectory + "': " + error.message());
    }
    return absolutePlugin;
}

} // namespace korvalith::tool
