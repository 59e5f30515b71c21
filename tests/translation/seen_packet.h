#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nx/sdk/analytics/i_metadata_packet.h>
#include <nx/sdk/analytics/rect.h>
#include <nx/sdk/i_attribute.h>
#include <nx/sdk/ptr.h>
#include <nx/sdk/uuid.h>

namespace korvalith::test {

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

} // namespace korvalith::test
