#pragma once

#include <map>
#include <string>

#include <device_agent/device_agent.h>
#include <nx/sdk/ptr.h>
#include <nx/sdk/result.h>

namespace nx::vms_server_plugins::analytics::sample::test {

/** A device agent for the camera of this id, as the engine builds one. */
nx::sdk::Ptr<DeviceAgent> makeAgent(const std::string& deviceId);

/** Delivers settings as the server does; the result is checked to be a plain success. */
void deliverSettings(DeviceAgent& agent, const std::map<std::string, std::string>& settings);

/** A video frame of the camera at this time. */
void deliverFrame(DeviceAgent& agent, std::int64_t timestampUs);

} // namespace nx::vms_server_plugins::analytics::sample::test
