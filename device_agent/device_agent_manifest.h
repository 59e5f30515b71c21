#pragma once

#include <nlohmann/json.hpp>

namespace nx::vms_server_plugins::analytics::sample {

/** What a device agent declares to the server: the event types and the object types it reports. */
nlohmann::ordered_json deviceAgentManifest();

} // namespace nx::vms_server_plugins::analytics::sample
