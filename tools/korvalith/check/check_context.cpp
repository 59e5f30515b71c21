/*
 * Builds what a device agent would hold for one camera out of the given settings, the frame time
 * and the camera's id. deviceSettingsOf() turns the list into one delivery, and the CheckContext
 * constructor derives both track ids from the device id by hashing, so nothing depends on chance.
 */
#include "check_context.h"

#include <nx/sdk/helpers/print_prefix.h>
#include <nx/sdk/helpers/uuid_helper.h>


namespace korvalith::tool {

namespace {

using nx::sdk::Uuid;

constexpr const char* kDeviceKind = "device";

/** FNV-1a over the id and a salt: a stable stand-in for the agent's random draws. */
Uuid uuidFromId(const std::string& id, std::uint64_t salt)
{
    Uuid::Bytes bytes{};
    std::uint64_t hash = 14695981039346656037ULL ^ salt;
    // Each round feeds the whole id and the index into the running hash and keeps bits 32 to 39 as
    // the next byte.
    for (int i = 0; i < Uuid::kSize; ++i)
    {
        for (const char c: id)
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
        hash = (hash ^ static_cast<std::uint64_t>(i)) * 1099511628211ULL;
        bytes[i] = static_cast<std::uint8_t>(hash >> 32);
    }
    // A version-4 UUID of the standard variant, like the agent's own.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    // For example 0xFF becomes 0xBF: the two top bits are fixed to 10.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return Uuid(bytes);
}

const std::string* lastValueOf(const Settings& settings, const std::string& key)
{
    const std::string* value = nullptr;
    for (const auto& setting: settings)
    {
        if (setting.key == key)
            value = &setting.value;
    }
    return value;
}

} // namespace

DeviceSettings deviceSettingsOf(const Settings& settings)
{
    const DeviceSettings initial;
    if (settings.empty())
        return initial;
    return DeviceSettings::delivered(
        [&settings](const char* key)
        {
            const std::string* value = lastValueOf(settings, key);
            return value ? *value : std::string();
        },
        initial);
}

// m_deviceId comes first because later members are computed from it; the salts 1 and 2 keep the
// two ids apart.
CheckContext::CheckContext(std::string deviceId, const DeviceSettings& settings, std::int64_t frameTimestampUs):
    m_deviceId(std::move(deviceId)),
    m_printPrefix(nx::sdk::makePrintPrefix(kDeviceKind, m_deviceId.c_str())),
    m_readings{frameTimestampUs, settings},
    m_tracks(uuidFromId(m_deviceId, 1),
        [trackBase = nx::sdk::UuidHelper::toStdString(uuidFromId(m_deviceId, 2))] { return trackBase; })
{
}

} // namespace korvalith::tool
