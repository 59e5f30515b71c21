/*
 * Builds the engine's manifest as one JSON tree, from the inside out: engineManifest() embeds the
 * device agents' settings model, which joins a flat group of check boxes and a spin box with a
 * section of repeated figures. The setting names come from the shared keys, so the model and the
 * code that reads the settings agree on them. Nothing is kept between calls; each one builds the
 * tree anew.
 */
#include "engine_manifest.h"

#include <protocol/setting_keys.h>

#include "settings_model.h"

namespace nx::vms_server_plugins::analytics::sample {

namespace {

using namespace settings_model;

/** A group box that repeats its template, "#" standing for the number of the copy. */
Json repeatedGroupBox(const char* caption, const char* copyCaption, const Json& figure)
{
    // The figure must have a "name": it is read from a const object, where a missing key is not
    // added. The same name goes into filledCheckItems, so the group box refers to the very figure
    // it holds, such as "polygon#.figure".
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

Json deviceAgentSettingsModel()
{
    // The third argument of each check box is its default: metadata and the debug dump start off,
    // the rest on. The time correction starts at 0 and ranges five seconds either way.
    Json model = oneGroupModel("Engine settings", Json::array({
        checkBox(setting_key::kEnableMetadata, "Enable Metadata", false),
        checkBox(setting_key::kSkipNullFaceObject, "Ignore Metadata (unanalyzed face objects)", true),
        checkBox(setting_key::kSkipNullPlateObject, "Ignore Metadata (unanalyzed plate objects)", true),
        checkBox(setting_key::kShowCounter, "Show Counter", true),
        {{"type", "Separator"}},
        checkBox(setting_key::kEnableDebugDump, "Enable Debug Dump", false),
        spinBox(setting_key::kTimeCorrection, "Metadata Timestamp Correction (ms)", 0, -5000, 5000),
    }));
    // Added as a key beside the "type" and "items" that oneGroupModel() has set, so the figures
    // get their own section outside the group box.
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
