#pragma once

namespace CLI { class App; }

namespace korvalith::tool {

/**
 * `korvalith manifests`: prints the manifests of the plugin, its engine and a device agent as one
 * JSON document.
 */
void addManifestsCommand(CLI::App& app);

} // namespace korvalith::tool
