/*
 * Builds a whole settings value from one delivery: each key's text is fetched through the caller's
 * function and parsed, so no flag carries over from earlier settings.
 */
#include "device_settings.h"

#include "setting_keys.h"
#include "setting_parsers.h"

namespace nx::vms_server_plugins::analytics::sample {

DeviceSettings DeviceSettings::delivered(const ValueOf& valueOf, std::int32_t timeCorrectionInEffectMs)
{
    const auto flag = [&valueOf](const char* key) { return parseFlag(valueOf(key)) != 0; };
    DeviceSettings settings;
    settings.enableMetadata = flag(setting_key::kEnableMetadata);
    settings.enableDebugDump = flag(setting_key::kEnableDebugDump);
    settings.skipNullFaceObject = flag(setting_key::kSkipNullFaceObject);
    settings.skipNullPlateObject = flag(setting_key::kSkipNullPlateObject);
    settings.showCounter = flag(setting_key::kShowCounter);
    // Text "0x10" gives 16 and "0" gives 0, while empty text or "5 ms" gives the value passed in.
    settings.timeCorrectionMs = parseInt32Literal(valueOf(setting_key::kTimeCorrection))
        .value_or(timeCorrectionInEffectMs);
    return settings;
}

} // namespace nx::vms_server_plugins::analytics::sample
