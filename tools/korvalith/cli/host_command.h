#pragma once

namespace CLI { class App; }

namespace korvalith::tool {

/**
 * `korvalith host`: loads the plugin library as the server does and prints every packet that
 * its device agents hand over, one JSON line each.
 */
void addHostCommand(CLI::App& app);

} // namespace korvalith::tool
