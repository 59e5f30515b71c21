#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nx/sdk/uuid.h>

#include <translation/track_cache.h>
#include <translation/translation_context.h>

#include "setting_argument.h"

namespace korvalith::tool {

// The six flags of a device agent as `check` applies them: the agent's construction values until
// settings are given; given settings replace them all, each "true" exactly or else off, as the
// agent's settingsReceived() reads them (a key not given is off).
struct DeviceFlags
{
    bool enableMetadata = true;
    bool enableDebugDump = false;
    bool skipNullFaceObject = true;
    bool skipNullPlateObject = true;
    bool showCounter = false;

    static DeviceFlags fromSettings(const Settings& settings);
};

// One camera's device agent as `check` plays it: fixed settings and video time, its own track
// cache, and its packets and log lines handed to the caller instead of a server and a log file.
class CheckContext: public nx::vms_server_plugins::analytics::sample::TranslationContext
{
public:
    using PacketSink = std::function<void(const nx::sdk::analytics::IMetadataPacket& packet)>;

    // `deviceId` is the server's id of the camera, in braces. Its counter track id and track
    // base are drawn from the id, not at random, so that two runs print the same.
    CheckContext(std::string deviceId, const DeviceFlags& flags, std::int64_t frameTimestampUs, PacketSink onPacket);

    std::int64_t frameTimestampUs() const override { return m_frameTimestampUs; }
    bool enableMetadata() const override { return m_flags.enableMetadata; }
    bool skipNullFaceObject() const override { return m_flags.skipNullFaceObject; }
    bool skipNullPlateObject() const override { return m_flags.skipNullPlateObject; }
    bool showCounter() const override { return m_flags.showCounter; }
    bool enableDebugDump() const override { return m_flags.enableDebugDump; }
    const nx::sdk::Uuid& counterTrackId() const override { return m_counterTrackId; }
    const std::string& trackBaseUuid() const override { return m_trackBaseUuid; }
    nx::vms_server_plugins::analytics::sample::TrackCache& trackCache() override { return m_trackCache; }
    void pushMetadataPacket(nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket> packet) override;
    void printLine(std::string_view text) override;

    const std::string& deviceId() const { return m_deviceId; }

    // The lines the agent would have logged since the last call, each with its print prefix.
    std::vector<std::string> takeLines();

private:
    const std::string m_deviceId;
    const std::string m_printPrefix;
    const DeviceFlags m_flags;
    const std::int64_t m_frameTimestampUs;
    const nx::sdk::Uuid m_counterTrackId;
    const std::string m_trackBaseUuid;
    nx::vms_server_plugins::analytics::sample::TrackCache m_trackCache;
    const PacketSink m_onPacket;
    std::vector<std::string> m_lines;
};

} // namespace korvalith::tool
