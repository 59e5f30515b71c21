#pragma once

#include <map>
#include <memory>
#include <string>

#include <device_agent/device_agent.h>
#include <nx/sdk/ptr.h>
#include <nx/sdk/result.h>

namespace korvalith::test {

using nx::vms_server_plugins::analytics::sample::DeviceAgent;
using nx::vms_server_plugins::analytics::sample::RelayLink;

/**
 * A device agent for the camera of this id, as the engine of this link builds one; by default of
 * a link that no relay serves, in the real environment.
 */
nx::sdk::Ptr<DeviceAgent> makeAgent(
    const std::string& deviceId, std::shared_ptr<RelayLink> link = std::make_shared<RelayLink>(),
    nx::vms_server_plugins::analytics::sample::Environment& environment =
        nx::vms_server_plugins::analytics::sample::Environment::real());

/** Delivers settings as the server does; the result is checked to be a plain success. */
void deliverSettings(DeviceAgent& agent, const std::map<std::string, std::string>& settings);

/** A video frame of the camera at this time. */
void deliverFrame(DeviceAgent& agent, std::int64_t timestampUs);

} // namespace korvalith::test
