#pragma once

#include <cstdint>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * What the translation reads of its camera's device agent: the settings and the time of the
 * latest video frame. They are read afresh at each use, since the server may change them while a
 * message is being translated.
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
