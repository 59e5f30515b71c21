#pragma once

#include <cstdint>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * What the translation reads of its camera: the settings and the time of the latest video frame.
 * The device agent's core gives each message those in effect when it arrived, so that all of the
 * message's packets agree however the server changes them meanwhile.
 */
class CameraReadings
{
public:
    virtual ~CameraReadings() = default;

    /** Time of the latest video frame, corrected; 0 before the first frame. */
    virtual std::int64_t frameTimestampUs() const = 0;

    virtual bool enableMetadata() const = 0;
    virtual bool skipNullFaceObject() const = 0;
    virtual bool skipNullPlateObject() const = 0;
    virtual bool showCounter() const = 0;
    virtual bool enableDebugDump() const = 0;
};

} // namespace nx::vms_server_plugins::analytics::sample
