#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "setting_keys.h"

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The settings of a device agent, as one value: the values here are the agent's own until the
 * server delivers any, and a delivery replaces the value whole. Each field's key, its place in the
 * server's settings page and its log line are its row of kDeviceSettingRows below; adding a setting
 * is a field here, a row there, and what reads it.
 *
 * A plain value: any thread may copy one; the agent swaps the one it holds in whole.
 */
struct DeviceSettings
{
    /**
     * Whether a meta message's objects go out also for tracks that no event has named lately; it
     * also chooses the duration of an event's objects.
     */
    bool enableMetadata = true;
    /** Whether every message is written to the log as it arrived. */
    bool enableDebugDump = false;
    /** Whether face objects that the appliance has not analysed yet are left out. */
    bool skipNullFaceObject = true;
    /** Whether plate objects that the appliance has not read yet are left out. */
    bool skipNullPlateObject = true;
    /** Whether an event's counter object goes out before it. */
    bool showCounter = false;
    /** Added to every video frame's time, in milliseconds. */
    std::int32_t timeCorrectionMs = 0;

    /** The text of a setting by its key; the empty text for a key that was not given. */
    using ValueOf = std::function<std::string(const char* key)>;

    /**
     * A delivery of settings replaces them all: each flag on for "true" exactly, off otherwise
     * (also when not given); a number that is no whole integer keeps the one in effect.
     */
    static DeviceSettings delivered(const ValueOf& valueOf, const DeviceSettings& inEffect);
};

/**
 * One device agent setting: its key, what the server's settings page shows of it, and the label
 * of the line that the agent writes of it on each delivery. Either `flag` (a check box) or
 * `number` (a spin box) names the field.
 */
struct DeviceSettingRow
{
    const char* key;
    const char* caption;
    bool DeviceSettings::* flag;
    std::int32_t DeviceSettings::* number;

    /** The page's own default, which the server offers; not the agent's (DeviceSettings). */
    std::int32_t pageDefault;
    std::int32_t minimum;
    std::int32_t maximum;

    /** The page draws a separator before this setting. */
    bool separatorBefore;

    /** After "settingsReceived": the label of the delivery's line, which its value follows. */
    std::string_view logLabel;
    /** The place of that line among the delivery's lines. */
    std::size_t logPosition;
};

/** The device agent settings, in the order of the server's settings page. */
inline constexpr std::array<DeviceSettingRow, 6> kDeviceSettingRows{{
    {setting_key::kEnableMetadata, "Enable Metadata",
        &DeviceSettings::enableMetadata, nullptr, 0, 0, 0, false, " m_enableMetadata:", 0},
    {setting_key::kSkipNullFaceObject, "Ignore Metadata (unanalyzed face objects)",
        &DeviceSettings::skipNullFaceObject, nullptr, 1, 0, 0, false, " m_skipNullFaceObject:", 2},
    {setting_key::kSkipNullPlateObject, "Ignore Metadata (unanalyzed plate objects)",
        &DeviceSettings::skipNullPlateObject, nullptr, 1, 0, 0, false, " m_skipNullPlateObject:", 3},
    {setting_key::kShowCounter, "Show Counter",
        &DeviceSettings::showCounter, nullptr, 1, 0, 0, false, " m_showCounter:", 4},
    {setting_key::kEnableDebugDump, "Enable Debug Dump",
        &DeviceSettings::enableDebugDump, nullptr, 0, 0, 0, true, " m_enableDebugDump:", 1},
    {setting_key::kTimeCorrection, "Metadata Timestamp Correction (ms)",
        nullptr, &DeviceSettings::timeCorrectionMs, 0, -5000, 5000, false, " m_timeCorrection:", 5},
}};

/** Whether each row names one field, and the rows' log positions are 0 to size - 1, each once. */
constexpr bool isWellFormed(const std::array<DeviceSettingRow, kDeviceSettingRows.size()>& rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        if ((rows[i].flag == nullptr) == (rows[i].number == nullptr) || rows[i].logPosition >= rows.size())
            return false;
        for (std::size_t j = 0; j < i; ++j)
        {
            if (rows[j].logPosition == rows[i].logPosition)
                return false;
        }
    }
    return true;
}

static_assert(isWellFormed(kDeviceSettingRows), "each setting names one field and has a log line of its own");

/** A setting's value in `settings`, a flag as 0 or 1, as its log line gives it. */
std::int32_t valueOf(const DeviceSettingRow& row, const DeviceSettings& settings);

/**
 * The lines that a delivery of `settings` is told by, each the row's label and its value after
 * "settingsReceived", in the order of their log positions.
 */
std::array<std::string, kDeviceSettingRows.size()> deliveryLines(const DeviceSettings& settings);

} // namespace nx::vms_server_plugins::analytics::sample
