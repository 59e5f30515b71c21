#pragma once

#include <cstdint>
#include <string>

namespace nx::vms_server_plugins::analytics::sample {

/** The ingest port when the server has delivered none (or 0) by the time the relay binds. */
constexpr std::int32_t kDefaultServicePort = 9011;

/**
 * Where the relay republishes every message for subscribers outside the plugin (`korvalith tap`);
 * the device agents take theirs in-process.
 */
constexpr const char* kLoopbackEndpoint = "tcp://127.0.0.1:788";

// The ingest endpoint on all interfaces: "tcp://*:" and the port in decimal, as it stands (a line
// comment: the endpoint text holds "/*").
std::string ingestEndpoint(std::int32_t port);

/** The port of an endpoint text "tcp://10.0.0.1:9011": what follows its last colon, or -1. */
int portOf(const std::string& endpoint);

} // namespace nx::vms_server_plugins::analytics::sample
