#pragma once

#include <cstdint>

#include <protocol/device_settings.h>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * What the translation reads of its camera for one message: the time of the latest video frame
 * and the settings, both as they were when the message arrived, so that all of the message's
 * packets agree however the server changes them meanwhile. The device agent's core makes one per
 * message from its own; `korvalith check`, the tests and the benchmark make their own.
 *
 * A plain value: whoever makes one copies it; the translation only reads it, on the caller's thread.
 */
struct CameraReadings
{
    /** Time of the latest video frame, corrected; 0 before the first frame. */
    std::int64_t frameTimestampUs = 0;
    DeviceSettings settings;
};

} // namespace nx::vms_server_plugins::analytics::sample
