#include "engine_manifest.h"

#include <protocol/setting_keys.h>

namespace nx::vms_server_plugins::analytics::sample {

namespace {

using Json = nlohmann::ordered_json;

Json checkBox(const char* name, const char* caption, bool defaultValue)
{
    return {
        {"type", "CheckBox"},
        {"name", name},
        {"caption", caption},
        {"defaultValue", defaultValue},
        {"value", defaultValue},
    };
}

/** A group box that repeats its template, "#" standing for the number of the copy. */
Json repeatedGroupBox(const char* caption, const char* copyCaption, const Json& figure)
{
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
    return {
        {"type", "Settings"},
        {"items", Json::array({
            {
                {"type", "GroupBox"},
                {"caption", "Engine settings"},
                {"items", Json::array({
                    checkBox(setting_key::kEnableMetadata, "Enable Metadata", false),
                    checkBox(setting_key::kSkipNullFaceObject, "Ignore Metadata (unanalyzed face objects)", true),
                    checkBox(setting_key::kSkipNullPlateObject, "Ignore Metadata (unanalyzed plate objects)", true),
                    checkBox(setting_key::kShowCounter, "Show Counter", true),
                    {{"type", "Separator"}},
                    checkBox(setting_key::kEnableDebugDump, "Enable Debug Dump", false),
                    {
                        {"type", "SpinBox"},
                        {"name", setting_key::kTimeCorrection},
                        {"caption", "Metadata Timestamp Correction (ms)"},
                        {"defaultValue", 0},
                        {"minValue", -5000},
                        {"maxValue", 5000},
                    },
                })},
            },
        })},
        {"sections", Json::array({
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
        })},
    };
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
