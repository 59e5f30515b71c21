#include "metadata_receiver.h"

#include <cstring>

#include <nx/sdk/analytics/i_object_metadata_packet.h>
#include <nx/sdk/ptr.h>

#include <common/clock.h>

namespace korvalith::bench {

namespace {

constexpr const char* kCaptionAttribute = "caption";

/** What an object packet tells of the message that gave it. */
struct PacketKind
{
    std::optional<Marker> marker; //< the marked caption of the message's object packet
    /**
     * The counter packet of an event, whose one attribute is named by the event's caption: it
     * comes before the object packet and is not an arrival of its own.
     */
    bool counter = false;
};

PacketKind kindOf(const nx::sdk::analytics::IObjectMetadataPacket& objects)
{
    using namespace nx::sdk;
    if (objects.count() == 0)
        return {};
    const auto object = toPtr(objects.at(0));
    for (int i = 0; object && i < object->attributeCount(); ++i)
    {
        const auto attribute = toPtr(object->attribute(i));
        if (!attribute)
            continue;
        if (std::strcmp(attribute->name(), kCaptionAttribute) == 0)
            return {readMarker(attribute->value()), false};
        if (readMarker(attribute->name()))
            return {std::nullopt, true};
    }
    return {};
}

} // namespace

nx::sdk::IRefCountable* MetadataReceiver::queryInterface(const char* id)
{
    return nx::sdk::queryInterfaceOf<IHandler, nx::sdk::IRefCountable>(this, id);
}

void MetadataReceiver::handleMetadata(nx::sdk::analytics::IMetadataPacket* metadataPacket)
{
    using namespace nx::sdk;
    const std::int64_t receivedNs = nowNs();
    const auto objects = queryInterfacePtr<analytics::IObjectMetadataPacket>(metadataPacket);
    if (!objects)
        return;
    // A meta message's objects of tracks that an event named carry that event's caption: a
    // marker that has arrived before.
    const PacketKind kind = kindOf(*objects);
    if (kind.counter || (kind.marker && m_recorder.recordReceive(*kind.marker, receivedNs)))
        return;
    m_recorder.recordUnmarked();
}

} // namespace korvalith::bench
