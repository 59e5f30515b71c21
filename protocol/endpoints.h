#pragma once

#include <cstdint>

namespace nx::vms_server_plugins::analytics::sample {

// The ingest port when the server has delivered none (or 0) by the time the relay binds.
constexpr std::int32_t kDefaultServicePort = 9011;

// Where the relay republishes every message; each device agent subscribes here.
constexpr const char* kLoopbackEndpoint = "tcp://127.0.0.1:788";

} // namespace nx::vms_server_plugins::analytics::sample
