#pragma once

namespace CLI { class App; }

namespace korvalith::tool {

/**
 * `korvalith view`: hosts the plugin as `korvalith host` does and serves a live page of what its
 * agents hand over.
 */
void addViewCommand(CLI::App& app);

} // namespace korvalith::tool
