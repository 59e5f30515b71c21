#include "plugin_manifest.h"

#include <engine/relay_endpoints.h>
#include <engine/service_port.h>
#include <engine/settings_model.h>

namespace nx::vms_server_plugins::analytics::sample {

namespace {

using namespace settings_model;

Json engineSettingsModel()
{
    return oneGroupModel("Engine settings", Json::array({
        spinBox(kServicePortSetting, "Service Port", kDefaultServicePort, 1024, 65535),
        textField(kAllowedAppliancesSetting, "Allowed Appliances",
            "IPv4 and IPv6 addresses and CIDR blocks, separated by commas or blanks; empty: any address"),
        textField(kCurveSecretKeySetting, "CURVE Secret Key",
            "The engine's secret key, 40 characters of Z85 (korvalith keys); empty: CURVE off"),
        textField(kAllowedApplianceKeysSetting, "Allowed Appliance Keys",
            "The appliances' public keys, separated by commas or blanks; empty: any key"),
    }));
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
