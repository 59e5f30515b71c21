#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nx/sdk/analytics/i_event_metadata_packet.h>
#include <nx/sdk/analytics/i_object_metadata_packet.h>
#include <nx/sdk/helpers/uuid_helper.h>
#include <nx/sdk/ptr.h>

#include <translation/track_cache.h>
#include <translation/translation_context.h>

namespace korvalith::reliability {

/**
 * A device agent's side of the translation without threads or sockets, for the fuzz target and the
 * regression cases: settings taken from one flag byte, a fixed video time, and every pushed packet
 * and log line kept. The track cache lives as long as the context, across messages.
 */
class RecordingContext: public nx::vms_server_plugins::analytics::sample::TranslationContext
{
public:
    static constexpr std::int64_t kFrameTimestampUs = 1'700'000'000'000'000;

    enum Flag: std::uint8_t
    {
        debugDump = 1 << 0,
        metadata = 1 << 1,
        skipNullFace = 1 << 2,
        skipNullPlate = 1 << 3,
        counter = 1 << 4,
    };

    void setFlags(std::uint8_t flags) { m_flags = flags; }
    void clearRecords() { m_packets.clear(); m_lines.clear(); }

    const std::vector<nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket>>& packets() const { return m_packets; }
    const std::vector<std::string>& lines() const { return m_lines; }

    std::int64_t frameTimestampUs() const override { return kFrameTimestampUs; }
    bool enableMetadata() const override { return m_flags & metadata; }
    bool skipNullFaceObject() const override { return m_flags & skipNullFace; }
    bool skipNullPlateObject() const override { return m_flags & skipNullPlate; }
    bool showCounter() const override { return m_flags & counter; }
    bool enableDebugDump() const override { return m_flags & debugDump; }
    const nx::sdk::Uuid& counterTrackId() const override { return m_counterTrackId; }
    const std::string& trackBaseUuid() const override { return m_trackBaseUuid; }
    nx::vms_server_plugins::analytics::sample::TrackCache& trackCache() override { return m_trackCache; }

    void pushMetadataPacket(nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket> packet) override
    {
        m_packets.push_back(std::move(packet));
    }

    void printLine(std::string_view text) override { m_lines.emplace_back(text); }

private:
    std::uint8_t m_flags = 0;
    const nx::sdk::Uuid m_counterTrackId = nx::sdk::UuidHelper::fromStdString(
        "{3C1F0A7E-5D2B-4C8E-9A6F-1B2C3D4E5F60}");
    const std::string m_trackBaseUuid = "{8E2D4C6A-1F3B-4A5C-9D7E-0A1B2C3D4E5F}";
    nx::vms_server_plugins::analytics::sample::TrackCache m_trackCache{16};
    std::vector<nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket>> m_packets;
    std::vector<std::string> m_lines;
};

} // namespace korvalith::reliability
