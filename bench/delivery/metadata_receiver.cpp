#include "metadata_receiver.h"

#include <cstring>

#include <nx/sdk/analytics/i_object_metadata_packet.h>
#include <nx/sdk/ptr.h>

#include <common/clock.h>

namespace korvalith::bench {

namespace {

constexpr const char* kCaptionAttribute = "caption";

std::optional<Marker> captionMarker(const nx::sdk::analytics::IObjectMetadataPacket& objects)
{
    using namespace nx::sdk;
    if (objects.count() == 0)
        return std::nullopt;
    const auto object = toPtr(objects.at(0));
    for (int i = 0; object && i < object->attributeCount(); ++i)
    {
        const auto attribute = toPtr(object->attribute(i));
        if (attribute && std::strcmp(attribute->name(), kCaptionAttribute) == 0)
            return readMarker(attribute->value());
    }
    return std::nullopt;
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
    if (const auto marker = captionMarker(*objects))
        m_recorder.recordReceive(*marker, receivedNs);
    else
        m_recorder.recordUnmarked();
}

} // namespace korvalith::bench
