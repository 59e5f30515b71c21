#pragma once

#include <nlohmann/json.hpp>

namespace nx::vms_server_plugins::analytics::sample {

/** What the plugin declares to the server, with the engine's one setting, the ingest port. */
nlohmann::ordered_json pluginManifest();

} // namespace nx::vms_server_plugins::analytics::sample
