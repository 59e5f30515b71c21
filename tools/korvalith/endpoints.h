#pragma once

namespace korvalith::tool {

// Where appliances publish by default: the engine's ingest port when no ServicePort is set.
inline constexpr const char* kDefaultIngestEndpoint = "tcp://127.0.0.1:9011";

// Where the engine republishes every message for the device agents.
inline constexpr const char* kLoopbackEndpoint = "tcp://127.0.0.1:788";

} // namespace korvalith::tool
