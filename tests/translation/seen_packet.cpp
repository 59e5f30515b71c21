/*
 * Copies a packet's contents out of the SDK interfaces into plain structs that tests can compare
 * and keep after the packet is gone. The packet is asked which interface it supports, and that
 * decides both the kind and the fields that are read from each item. What events and objects have
 * in common goes through one helper.
 */
#include "seen_packet.h"

#include <stdexcept>

#include <nx/sdk/analytics/i_event_metadata_packet.h>
#include <nx/sdk/analytics/i_object_metadata_packet.h>

namespace korvalith::test {

using namespace nx::sdk;
using namespace nx::sdk::analytics;

namespace {

// Fills the fields shared by events and objects. Attributes keep the order of their index, which
// attributeTexts then preserves.
void seeCommon(const IMetadata& metadata, SeenItem& item)
{
    item.typeId = metadata.typeId();
    item.confidence = metadata.confidence();
    for (int i = 0; i < metadata.attributeCount(); ++i)
    {
        // The getter hands over a reference; toPtr takes it without adding another, so it is
        // released at the end of each pass.
        const auto attribute = toPtr(metadata.attribute(i));
        item.attributes.push_back(
            {attribute->type(), attribute->name(), attribute->value(), attribute->confidence()});
    }
}

} // namespace

// Type and confidence are left out: an attribute named "Color" with the value "Red" gives
// "Color=Red".
std::vector<std::string> SeenItem::attributeTexts() const
{
    std::vector<std::string> texts;
    for (const auto& attribute: attributes)
        texts.push_back(attribute.name + "=" + attribute.value);
    return texts;
}

SeenPacket see(const IMetadataPacket* packet)
{
    if (!packet)
        throw std::invalid_argument("no packet");
    SeenPacket seen;
    seen.timestampUs = packet->timestampUs();
    seen.durationUs = packet->durationUs();
    // The query gives null for an interface that the packet lacks. A packet that is neither of the
    // two keeps Kind::other and has its times but no items.
    if (const auto events = queryInterfacePtr<IEventMetadataPacket>(packet))
    {
        seen.kind = SeenPacket::Kind::event;
        for (int i = 0; i < events->count(); ++i)
        {
            const auto event = toPtr(events->at(i));
            // A fresh item per event, so the object fields stay at their defaults here, as the
            // event fields do in the branch below.
            SeenItem item;
            seeCommon(*event, item);
            item.caption = event->caption();
            item.description = event->description();
            item.isActive = event->isActive();
            seen.items.push_back(std::move(item));
        }
    }
    else if (const auto objects = queryInterfacePtr<IObjectMetadataPacket>(packet))
    {
        seen.kind = SeenPacket::Kind::object;
        for (int i = 0; i < objects->count(); ++i)
        {
            const auto object = toPtr(objects->at(i));
            SeenItem item;
            seeCommon(*object, item);
            item.trackId = object->trackId();
            item.box = object->boundingBox();
            seen.items.push_back(std::move(item));
        }
    }
    return seen;
}

} // namespace korvalith::test
