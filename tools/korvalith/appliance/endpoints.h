#pragma once

#include <string>

#include <protocol/endpoints.h>

namespace korvalith::tool {

/**
 * The engine's own: its ingest port when no ServicePort is set, and the loopback endpoint where it
 * republishes every message for the device agents.
 */
using nx::vms_server_plugins::analytics::sample::kDefaultServicePort;
using nx::vms_server_plugins::analytics::sample::kLoopbackEndpoint;

/** Where an appliance on this machine publishes to an engine's ingest port. */
inline std::string localIngestEndpoint(int port)
{
    return "tcp://127.0.0.1:" + std::to_string(port);
}

/** Where appliances publish by default: the ingest port of an engine without a ServicePort setting. */
inline std::string defaultIngestEndpoint()
{
    return localIngestEndpoint(kDefaultServicePort);
}

} // namespace korvalith::tool
