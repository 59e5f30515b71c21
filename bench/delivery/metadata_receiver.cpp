#include "metadata_receiver.h"

#include <cstring>

#include <nx/sdk/analytics/i_object_metadata_packet.h>
#include <nx/sdk/ptr.h>

#include <common/clock.h>

namespace korvalith::bench {

namespace {

constexpr const char* kCaptionAttribute = "caption";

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
    if (!objects || objects->count() == 0)
        return;
    const auto object = toPtr(objects->at(0));
    for (int i = 0; object && i < object->attributeCount(); ++i)
    {
        const auto attribute = toPtr(object->attribute(i));
        if (attribute && std::strcmp(attribute->name(), kCaptionAttribute) == 0)
        {
            if (const auto marker = readMarker(attribute->value()))
                m_recorder.recordReceive(*marker, receivedNs);
            return;
        }
    }
}

} // namespace korvalith::bench
