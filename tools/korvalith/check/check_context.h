#pragma once

#include <cstdint>
#include <string>

#include <protocol/device_settings.h>
#include <translation/camera_readings.h>
#include <translation/camera_tracks.h>

#include <tools/korvalith/common/setting_argument.h>

namespace korvalith::tool {

using nx::vms_server_plugins::analytics::sample::DeviceSettings;

/**
 * The settings of a device agent as `check` applies them: the agent's initial values until
 * settings are given; given settings are one delivery, as the agent reads it (the last value of a
 * key counts, a key not given is off).
 */
DeviceSettings deviceSettingsOf(const Settings& settings);

/**
 * One camera's device agent as `check` plays it: fixed settings and video time, and its own
 * tracks.
 */
class CheckContext
{
public:
    /**
     * `deviceId` is the server's id of the camera, in braces. Its counter track id and track
     * base are drawn from the id, not at random, so that two runs print the same.
     */
    CheckContext(std::string deviceId, const DeviceSettings& settings, std::int64_t frameTimestampUs);

    /** The same for every message of the camera. */
    const nx::vms_server_plugins::analytics::sample::CameraReadings& readings() const { return m_readings; }
    nx::vms_server_plugins::analytics::sample::CameraTracks& tracks() { return m_tracks; }

    const std::string& deviceId() const { return m_deviceId; }

    /** What the agent's log lines start with. */
    const std::string& printPrefix() const { return m_printPrefix; }

private:
    const std::string m_deviceId;
    const std::string m_printPrefix;
    const nx::vms_server_plugins::analytics::sample::CameraReadings m_readings;
    nx::vms_server_plugins::analytics::sample::CameraTracks m_tracks;
};

} // namespace korvalith::tool
