#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nx/sdk/analytics/i_metadata_packet.h>
#include <nx/sdk/analytics/rect.h>
#include <nx/sdk/i_attribute.h>
#include <nx/sdk/ptr.h>
#include <nx/sdk/uuid.h>

#include <translation/track_cache.h>
#include <translation/translation_context.h>

namespace korvalith::test {

using nx::vms_server_plugins::analytics::sample::TrackCache;
using nx::vms_server_plugins::analytics::sample::TranslationContext;

/** A camera's side of the translation: plain settings, and every push and log line recorded. */
class RecordingContext: public TranslationContext
{
public:
    static constexpr const char* kTrackBase = "{0123ABCD-4567-4ABC-89DE-F0123456789A}";
    static constexpr std::int64_t kFrameTimeUs = 1'700'000'123'456'789;

    std::int64_t frameTimestampUs() const override { return frameTimeUs; }
    bool enableMetadata() const override { return metadata; }
    bool skipNullFaceObject() const override { return skipNullFace; }
    bool skipNullPlateObject() const override { return skipNullPlate; }
    bool showCounter() const override { return counter; }
    bool enableDebugDump() const override { return debugDump; }
    const nx::sdk::Uuid& counterTrackId() const override { return counterTrack; }
    const std::string& trackBaseUuid() const override { return trackBase; }
    TrackCache& trackCache() override { return cache; }
    void pushMetadataPacket(nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket> packet) override;
    void printLine(std::string_view text) override { lines.emplace_back(text); }

    // The agent's construction values.
    std::int64_t frameTimeUs = kFrameTimeUs;
    bool metadata = true;
    bool skipNullFace = true;
    bool skipNullPlate = true;
    bool counter = false;
    bool debugDump = false;
    nx::sdk::Uuid counterTrack{{0xC0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x46, 0x07,
        0x88, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}};
    std::string trackBase = kTrackBase;
    TrackCache cache;

    std::vector<nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket>> pushed;
    std::vector<std::string> lines;
};

/** What a packet holds, read through the SDK interfaces, for comparing field by field. */
struct SeenAttribute
{
    nx::sdk::IAttribute::Type type;
    std::string name;
    std::string value;
    float confidence;
};

struct SeenItem
{
    std::string typeId;
    float confidence = 0;
    std::vector<SeenAttribute> attributes;
    // Events
    std::string caption;
    std::string description;
    bool isActive = false;
    // Objects
    nx::sdk::Uuid trackId;
    nx::sdk::analytics::Rect box;

    /** name=value pairs in order, for compact expectations. */
    std::vector<std::string> attributeTexts() const;
};

struct SeenPacket
{
    enum class Kind { event, object, other } kind = Kind::other;
    std::int64_t timestampUs = 0;
    std::int64_t durationUs = 0;
    std::vector<SeenItem> items;
};

/** Throws std::invalid_argument for a null packet. */
SeenPacket see(const nx::sdk::analytics::IMetadataPacket* packet);

template<typename Packet>
SeenPacket see(const nx::sdk::Ptr<Packet>& packet)
{
    return see(packet.get());
}

/** The track UUID that the fixture's track base gives for this id, by the documented example. */
nx::sdk::Uuid fixtureTrackUuid(std::uint32_t trackId);

} // namespace korvalith::test
