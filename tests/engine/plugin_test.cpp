#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <nx/sdk/ptr.h>
#include <plugin/plugin.h>

#include "interface_ids.h"
#include "manifest_json.h"
#include "test_log.h"

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;

TEST(Plugin, ManifestDeclaresThePluginAndItsEngineSettings)
{
    TestLog log;
    const auto plugin = nx::sdk::makePtr<Plugin>();
    const auto manifest = plugin->manifest();
    ASSERT_TRUE(manifest.isOk());

    EXPECT_EQ(parsedManifest(manifest), nlohmann::json::parse(R"json(
        {
            "id": "korvalith.plugin",
            "name": "Korvalith Ombix analytics plugin",
            "description": "Korvalith Ombix analytics Plugin",
            "version": "0.9.9",
            "vendor": "korvalith.com",
            "engineSettingsModel": {
                "type": "Settings",
                "items": [
                    {
                        "type": "GroupBox",
                        "caption": "Engine settings",
                        "items": [
                            {
                                "type": "SpinBox",
                                "name": "ServicePort",
                                "caption": "Service Port",
                                "defaultValue": 9011,
                                "minValue": 1024,
                                "maxValue": 65535
                            },
                            {
                                "type": "TextField",
                                "name": "AllowedAppliances",
                                "caption": "Allowed Appliances",
                                "description": "IPv4 and IPv6 addresses and CIDR blocks, separated by commas or blanks; empty: any address",
                                "defaultValue": ""
                            },
                            {
                                "type": "TextField",
                                "name": "CurveSecretKey",
                                "caption": "CURVE Secret Key",
                                "description": "The engine's secret key, 40 characters of Z85 (korvalith keys); empty: CURVE off",
                                "defaultValue": ""
                            },
                            {
                                "type": "TextField",
                                "name": "AllowedApplianceKeys",
                                "caption": "Allowed Appliance Keys",
                                "description": "The appliances' public keys, separated by commas or blanks; empty: any key",
                                "defaultValue": ""
                            }
                        ]
                    }
                ]
            }
        }
    )json"));
}

TEST(Plugin, AnswersThePluginInterfacesOnly)
{
    TestLog log;
    const auto plugin = nx::sdk::makePtr<Plugin>();
    EXPECT_EQ(answeredInterfaceIds(*plugin), (std::vector<std::string>{
        "nx::sdk::IRefCountable", "nx::sdk::IPlugin", "nx::sdk::analytics::IPlugin"}));
    // A count of 1 shows that the references from the three answered queries were given back and
    // that the refused queries left none behind.
    EXPECT_EQ(plugin->refCount(), 1);
}

} // namespace
} // namespace korvalith::test
