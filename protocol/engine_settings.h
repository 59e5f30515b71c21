#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "endpoints.h"
#include "setting_keys.h"

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The settings of an engine, as one value: the values here are the engine's own until the server
 * delivers any. Each field's key and its place in the server's settings page are its row of
 * kEngineSettingRows below; adding a setting is a field here, a row there, and what reads it.
 *
 * A plain value: any thread may copy one. The engine reads each delivery into one and hands it on:
 * the port to its relay, who may feed the cameras to its access settings, which judge the texts.
 */
struct EngineSettings
{
    /** The TCP port on which the appliances' messages arrive; 0: the default at the first binding. */
    std::int32_t servicePort = kDefaultServicePort;
    /** Who may feed the cameras: IPv4 and IPv6 addresses and CIDR blocks; empty: any address. */
    std::string allowedAppliances;
    /** The engine's CURVE secret key, 40 characters of Z85; empty: CURVE off. Never shown. */
    std::string curveSecretKey;
    /** The appliances' CURVE public keys in Z85; empty: any key. */
    std::string allowedApplianceKeys;

    /** The text of a setting by its key; the empty text for a key that was not given. */
    using ValueOf = std::function<std::string(const char* key)>;

    /**
     * A delivery of settings, read as it stands: the port as parseServicePort() reads it (0 when
     * not given), each text as given (empty when not given).
     */
    static EngineSettings delivered(const ValueOf& valueOf);
};

/**
 * One engine setting: its key and what the server's settings page shows of it. Either `number` (a
 * spin box from `minimum` to `maximum`, the field's default its default) or `text` (a text field,
 * empty by default, `description` beside it) names the field.
 */
struct EngineSettingRow
{
    const char* key;
    const char* caption;
    std::int32_t EngineSettings::* number;
    std::string EngineSettings::* text;
    std::int32_t minimum;
    std::int32_t maximum;
    const char* description;

    /** A secret: the SDK base's log of a delivery shows it masked. */
    bool secret;
};

/** The engine settings, in the order of the server's settings page. */
inline constexpr std::array<EngineSettingRow, 4> kEngineSettingRows{{
    {kServicePortSetting, "Service Port", &EngineSettings::servicePort, nullptr, 1024, 65535, nullptr, false},
    {kAllowedAppliancesSetting, "Allowed Appliances", nullptr, &EngineSettings::allowedAppliances, 0, 0,
        "IPv4 and IPv6 addresses and CIDR blocks, separated by commas or blanks; empty: any address", false},
    {kCurveSecretKeySetting, "CURVE Secret Key", nullptr, &EngineSettings::curveSecretKey, 0, 0,
        "The engine's secret key, 40 characters of Z85 (korvalith keys); empty: CURVE off", true},
    {kAllowedApplianceKeysSetting, "Allowed Appliance Keys", nullptr, &EngineSettings::allowedApplianceKeys, 0, 0,
        "The appliances' public keys, separated by commas or blanks; empty: any key", false},
}};

/** Whether each row names one field, and a text row has its description. */
constexpr bool isWellFormed(const std::array<EngineSettingRow, kEngineSettingRows.size()>& rows)
{
    for (const EngineSettingRow& row: rows)
    {
        if ((row.number == nullptr) == (row.text == nullptr) || (row.text != nullptr && row.description == nullptr))
            return false;
    }
    return true;
}

static_assert(isWellFormed(kEngineSettingRows), "each engine setting names one field");

} // namespace nx::vms_server_plugins::analytics::sample
