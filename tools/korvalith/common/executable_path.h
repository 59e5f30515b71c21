#pragma once

#include <filesystem>

namespace korvalith::tool {

/**
 * The path of the running executable, from which the tool finds what travels with it (the plugin
 * library, the sample traffic, the demo's work folder) wherever the build or the archive lies.
 * Empty if the system cannot tell. Any thread may call it.
 */
std::filesystem::path executablePath();

} // namespace korvalith::tool
