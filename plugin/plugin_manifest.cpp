/*
 * Builds the manifest, with a settings page generated from the rows of kEngineSettingRows.
 */
#include "plugin_manifest.h"

#include <engine/settings_model.h>
#include <protocol/engine_settings.h>

namespace nx::vms_server_plugins::analytics::sample {

namespace {

using namespace settings_model;

/** The page of the engine settings, as their table declares them. */
Json engineSettingsModel()
{
    const EngineSettings defaults;
    // Made an array at once, so that a table without rows would give [] and not null.
    Json items = Json::array();
    for (const EngineSettingRow& row: kEngineSettingRows)
    {
        // A row with a member pointer becomes a number field preset from a default-constructed
        // EngineSettings; a row without one becomes a text field with its description.
        if (row.number)
            items.push_back(spinBox(row.key, row.caption, defaults.*row.number, row.minimum, row.maximum));
        else
            items.push_back(textField(row.key, row.caption, row.description));
    }
    return oneGroupModel("Engine settings", std::move(items));
}

} // namespace

Json pluginManifest()
{
    return {
        {"id", "korvalith.plugin"},
        {"name", "Korvalith Ombix analytics plugin"},
        {"description", "Korvalith Ombix analytics Plugin"},
        {"version", "0.9.9"},
        {"vendor", "korvalith.com"},
        {"engineSettingsModel", engineSettingsModel()},
    };
}

} // namespace nx::vms_server_plugins::analytics::sample
