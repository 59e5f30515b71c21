#pragma once

#include <nlohmann/json.hpp>

namespace nx::vms_server_plugins::analytics::sample {

/** What the engine declares to the server: the streams it wants and the device agents' settings. */
nlohmann::ordered_json engineManifest();

} // namespace nx::vms_server_plugins::analytics::sample
