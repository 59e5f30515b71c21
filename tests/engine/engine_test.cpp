/*
 * Starts one real Engine and checks three things on it: the interfaces it answers to, its
 * manifest, and how it turns the text of the ServicePort setting into the stored number. The order
 * matters, because the log must exist before the engine and the relay thread's first line must
 * have arrived before the settings are checked. Each settings round then relies on its own line
 * being the last in the log.
 */
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <engine/engine.h>
#include <nx/sdk/helpers/string_map.h>
#include <nx/sdk/ptr.h>

#include <tests/support/process_probes/free_ports.h>

#include "interface_ids.h"
#include "manifest_json.h"
#include "test_log.h"

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;
using namespace std::chrono_literals;
using nx::sdk::makePtr;
using nx::sdk::toPtr;

// Begins the engine's log lines, both those of its relay thread and those of its settings, so
// every expected line below is built on it.
const std::string kPrefix = "[engine..}] ";

// The whole manifest expected from the engine. It is compared as parsed JSON, so blanks and the
// order of members within an object are free here, while the order of array items, and so of the
// settings shown, counts.
const char* const kEngineManifest = R"json(
{
    "capabilities": "",
    "streamTypeFilter": "motion|compressedVideo|metadata",
    "preferredStream": "primary",
    "deviceAgentSettingsModel": {
        "type": "Settings",
        "items": [
            {
                "type": "GroupBox",
                "caption": "Engine settings",
                "items": [
                    {
                        "type": "CheckBox", "name": "enableMetadata", "caption": "Enable Metadata",
                        "defaultValue": false, "value": false
                    },
                    {
                        "type": "CheckBox", "name": "skipNullFaceObject",
                        "caption": "Ignore Metadata (unanalyzed face objects)",
                        "defaultValue": true, "value": true
                    },
                    {
                        "type": "CheckBox", "name": "skipNullPlateObject",
                        "caption": "Ignore Metadata (unanalyzed plate objects)",
                        "defaultValue": true, "value": true
                    },
                    {
                        "type": "CheckBox", "name": "showCounter", "caption": "Show Counter",
                        "defaultValue": true, "value": true
                    },
                    {
                        "type": "Separator"
                    },
                    {
                        "type": "CheckBox", "name": "enableDebugDump", "caption": "Enable Debug Dump",
                        "defaultValue": false, "value": false
                    },
                    {
                        "type": "SpinBox", "name": "timeCorrection",
                        "caption": "Metadata Timestamp Correction (ms)",
                        "defaultValue": 0, "minValue": -5000, "maxValue": 5000
                    }
                ]
            }
        ],
        "sections": [
            {
                "type": "Section",
                "caption": "ROI",
                "items": [
                    {
                        "type": "GroupBox",
                        "caption": "Polygons",
                        "items": [
                            {
                                "type": "Repeater",
                                "count": 5,
                                "template": {
                                    "type": "GroupBox",
                                    "caption": "Polygon #",
                                    "filledCheckItems": ["polygon#.figure"],
                                    "items": [
                                        {
                                            "type": "PolygonFigure",
                                            "name": "polygon#.figure",
                                            "minPoints": 4,
                                            "maxPoints": 16
                                        }
                                    ]
                                }
                            }
                        ]
                    },
                    {
                        "type": "GroupBox",
                        "caption": "Lines",
                        "items": [
                            {
                                "type": "Repeater",
                                "count": 5,
                                "template": {
                                    "type": "GroupBox",
                                    "caption": "Line #",
                                    "filledCheckItems": ["line#.figure"],
                                    "items": [
                                        {
                                            "type": "LineFigure",
                                            "name": "line#.figure"
                                        }
                                    ]
                                }
                            }
                        ]
                    }
                ]
            }
        ]
    }
}
)json";

// One row of the table below: the text given for ServicePort and the number that servicePort()
// must return afterwards.
struct ServicePortSetting
{
    std::optional<std::string> text; //< Nothing: the map lacks the key.
    // Signed and 32 bits wide, so it can hold -1 and values above 65535, both of which the table
    // expects to be stored unchanged.
    std::int32_t stored;
};

// Each engine costs the relay's start-up wait on destruction, so one engine serves both checks.
TEST(Engine, AnswersItsInterfacesDeclaresItsManifestAndStoresEveryServicePort)
{
    // Declared before the engine so that it catches the relay's first line, and destroyed after
    // it, since locals go in reverse order.
    TestLog log;
    // Its relay binds a free loopback endpoint and waits longer than the test for its ingest port:
    // none of the ports stored below is bound.
    const auto engine = makePtr<Engine>(RelayOptions{1h, freeLoopbackEndpoint(), {}});
    // The relay thread's first line, which may come late on a busy machine, is not to land among
    // the settings lines checked below.
    ASSERT_TRUE(log.waitForLine(kPrefix + "threadFuncZeromqLoop start!!", 10s));

    // Compares the complete list, so an interface added to the engine or dropped from it fails
    // here until the list is changed too.
    EXPECT_EQ(answeredInterfaceIds(*engine), (std::vector<std::string>{
        "nx::sdk::IRefCountable", "nx::sdk::analytics::IEngine"}));

    // Parsed into ordered_json, which keeps the members as the engine wrote them. Plain
    // nlohmann::json sorts its keys and would lose the order checked further down.
    const auto manifest = parsedManifest<nlohmann::ordered_json>(engine->manifest());
    // Converting to plain json makes the comparison independent of member order. Two ordered_json
    // values would differ if only their order did.
    EXPECT_EQ(nlohmann::json(manifest), nlohmann::json::parse(kEngineManifest));
    std::vector<std::string> keys;
    for (const auto& member: manifest.items())
        keys.push_back(member.key());
    // Only the order of the top-level keys is fixed here; that of nested members is not checked.
    EXPECT_EQ(keys, (std::vector<std::string>{
        "capabilities", "streamTypeFilter", "preferredStream", "deviceAgentSettingsModel"}));

    // Stored settings are merged, so the missing key must come first.
    const ServicePortSetting settings[] = {
        {std::nullopt, 0},
        {"9012", 9012},
        {"9012abc", 9012},
        {" 42", 42},
        {"abc", 0},
        {"", 0},
        {"70000", 70000},
        {"-1", -1},
        {"99999999999", std::numeric_limits<std::int32_t>::max()},
    };
    // The expected numbers follow a lenient reading: leading blanks are skipped (" 42" gives 42),
    // reading stops at the first character that is no digit ("9012abc" gives 9012), and text
    // without a number gives 0. 70000 and -1 are no valid ports but are stored as they are, and
    // 99999999999 is held at the int32 maximum, 2147483647.
    for (const auto& [text, stored]: settings)
    {
        // Names the row in each failure message of this round, with the text in quotes so that ""
        // and " 42" can be told from a missing key.
        SCOPED_TRACE(text ? '"' + *text + '"' : "missing key");
        // The extra key keeps the map from being empty in the round that has no ServicePort.
        std::map<std::string, std::string> values{{"unrelated", "1"}};
        if (text)
            values["ServicePort"] = *text;

        // The temporary map lives until the end of this full expression, so the raw pointer from
        // get() stays valid throughout the call.
        const auto response = engine->setSettings(makePtr<nx::sdk::StringMap>(values).get());
        ASSERT_TRUE(response.isOk());
        // toPtr takes over the reference that the result carries, so the response is released here
        // instead of leaking in every round.
        EXPECT_TRUE(toPtr(response.value())) << "an empty response, not none";
        EXPECT_EQ(engine->servicePort(), stored);
        // Looks at the last line only, which works because the relay has already logged its start
        // and then waits an hour for its port.
        EXPECT_EQ(log.lines().back(), kPrefix + "settingsReceived m_servicePort:" + std::to_string(stored));
    }
}

} // namespace
} // namespace korvalith::test
