/*
 * Turns a delivery's texts into a DeviceSettings, and such a value into log lines, by walking
 * kDeviceSettingRows, whose member pointers pick the field.
 */
#include "device_settings.h"

#include "setting_parsers.h"

namespace nx::vms_server_plugins::analytics::sample {

namespace {

constexpr std::string_view kDeliveryLineStart = "settingsReceived";

} // namespace

DeviceSettings DeviceSettings::delivered(const ValueOf& valueOf, const DeviceSettings& inEffect)
{
    DeviceSettings settings;
    for (const DeviceSettingRow& row: kDeviceSettingRows)
    {
        const std::string text = valueOf(row.key);
        // For a number row, "0x10" gives 16, while "12ms" or an empty text keeps the value of
        // inEffect.
        if (row.flag)
            settings.*row.flag = parseFlag(text) != 0;
        else
            settings.*row.number = parseInt32Literal(text).value_or(inEffect.*row.number);
    }
    return settings;
}

std::int32_t valueOf(const DeviceSettingRow& row, const DeviceSettings& settings)
{
    return row.flag ? (settings.*row.flag ? 1 : 0) : settings.*row.number;
}

std::array<std::string, kDeviceSettingRows.size()> deliveryLines(const DeviceSettings& settings)
{
    std::array<std::string, kDeviceSettingRows.size()> lines;
    for (const DeviceSettingRow& row: kDeviceSettingRows)
    {
        // The rows stand in page order, so logPosition places the line: enableDebugDump is the
        // fifth row but the second line. isWellFormed() guarantees that each line is filled once.
        std::string& line = lines[row.logPosition];
        line = kDeliveryLineStart;
        line += row.logLabel;
        line += std::to_string(valueOf(row, settings));
    }
    return lines;
}

} // namespace nx::vms_server_plugins::analytics::sample
