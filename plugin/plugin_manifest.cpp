#include "plugin_manifest.h"

#include <engine/relay_endpoints.h>
#include <engine/service_port.h>

namespace nx::vms_server_plugins::analytics::sample {

namespace {

using Json = nlohmann::ordered_json;

Json engineSettingsModel()
{
    return {
        {"type", "Settings"},
        {"items", Json::array({
            {
                {"type", "GroupBox"},
                {"caption", "Engine settings"},
                {"items", Json::array({
                    {
                        {"type", "SpinBox"},
                        {"name", kServicePortSetting},
                        {"caption", "Service Port"},
                        {"defaultValue", kDefaultServicePort},
                        {"minValue", 1024},
                        {"maxValue", 65535},
                    },
                })},
            },
        })},
    };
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
