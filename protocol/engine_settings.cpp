/*
 * Fills a fresh EngineSettings row by row; earlier settings play no part.
 */
#include "engine_settings.h"

#include "setting_parsers.h"

namespace nx::vms_server_plugins::analytics::sample {

EngineSettings EngineSettings::delivered(const ValueOf& valueOf)
{
    EngineSettings settings;
    for (const EngineSettingRow& row: kEngineSettingRows)
    {
        std::string text = valueOf(row.key);
        // An empty text gives port 0, not the 9011 that the field starts with.
        if (row.number)
            settings.*row.number = parseServicePort(text);
        else
            settings.*row.text = std::move(text);
    }
    return settings;
}

} // namespace nx::vms_server_plugins::analytics::sample
