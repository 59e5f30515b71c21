/*
 * Builds the JSON that the engine declares to the server: the streams it asks for and the settings
 * page of its device agents. The plain settings are generated from kDeviceSettingRows, so a new
 * row there appears on the page by itself, while the region figures are laid out here.
 * Engine::manifestString() turns the result into text.
 */
#include "engine_manifest.h"

#include <protocol/device_settings.h>

#include "settings_model.h"

namespace nx::vms_server_plugins::analytics::sample {

namespace {

using namespace settings_model;

/** A group box that repeats its template, "#" standing for the number of the copy. */
Json repeatedGroupBox(const char* caption, const char* copyCaption, const Json& figure)
{
    // The figure must have a "name": it is read through a const reference, which cannot add a
    // missing key. The same name goes into "filledCheckItems", tying the copy's filled state to
    // its figure.
    return {
        {"type", "GroupBox"},
        {"caption", caption},
        {"items", Json::array({
            {
                {"type", "Repeater"},
                {"count", 5},
                {"template", {
                    {"type", "GroupBox"},
                    {"caption", copyCaption},
                    {"filledCheckItems", Json::array({figure["name"]})},
                    {"items", Json::array({figure})},
                }},
            },
        })},
    };
}

/** The page's items for the device agent settings, as their table declares them. */
Json deviceAgentSettingItems()
{
    Json items = Json::array();
    for (const DeviceSettingRow& row: kDeviceSettingRows)
    {
        // The separator is an item of its own and has to be added ahead of its row's control.
        if (row.separatorBefore)
            items.push_back({{"type", "Separator"}});
        // A flag's default is a number too: 0 gives a cleared box, anything else a ticked one, and
        // its minimum and maximum are not used.
        if (row.flag)
            items.push_back(checkBox(row.key, row.caption, row.pageDefault != 0));
        else
            items.push_back(spinBox(row.key, row.caption, row.pageDefault, row.minimum, row.maximum));
    }
    return items;
}

Json deviceAgentSettingsModel()
{
    Json model = oneGroupModel("Engine settings", deviceAgentSettingItems());
    // The sections are added beside the group's items, so the figures get a page section of their
    // own.
    model["sections"] = Json::array({
        {
            {"type", "Section"},
            {"caption", "ROI"},
            {"items", Json::array({
                repeatedGroupBox("Polygons", "Polygon #", {
                    {"type", "PolygonFigure"},
                    {"name", "polygon#.figure"},
                    {"minPoints", 4},
                    {"maxPoints", 16},
                }),
                repeatedGroupBox("Lines", "Line #", {
                    {"type", "LineFigure"},
                    {"name", "line#.figure"},
                }),
            })},
        },
    });
    return model;
}

} // namespace

Json engineManifest()
{
    return {
        {"capabilities", ""},
        {"streamTypeFilter", "motion|compressedVideo|metadata"},
        {"preferredStream", "primary"},
        {"deviceAgentSettingsModel", deviceAgentSettingsModel()},
    };
}

} // namespace nx::vms_server_plugins::analytics::sample
