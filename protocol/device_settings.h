#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace nx::vms_server_plugins::analytics::sample {

/** The settings of a device agent; the values here are its own until the server delivers any. */
struct DeviceSettings
{
    bool enableMetadata = true;
    bool enableDebugDump = false;
    bool skipNullFaceObject = true;
    bool skipNullPlateObject = true;
    bool showCounter = false;
    std::int32_t timeCorrectionMs = 0;

    /** The text of a setting by its key; the empty text for a key that was not given. */
    using ValueOf = std::function<std::string(const char* key)>;

    /**
     * A delivery of settings replaces them all: each flag on for "true" exactly, off otherwise
     * (also when not given); a time correction that is no whole integer keeps the one in effect.
     */
    static DeviceSettings delivered(const ValueOf& valueOf, std::int32_t timeCorrectionInEffectMs);
};

} // namespace nx::vms_server_plugins::analytics::sample
