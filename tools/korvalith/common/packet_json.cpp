/*
 * Converts SDK metadata packets to JSON and JSON to a printable line. A packet is asked for its
 * event interface, then for its object interface, and the matching item converter runs over its
 * items. Null texts become empty strings and null items or attributes are left out, so the output
 * can hold fewer entries than the packet's count.
 */
#include "packet_json.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <nx/sdk/analytics/i_event_metadata_packet.h>
#include <nx/sdk/analytics/i_object_metadata_packet.h>
#include <nx/sdk/helpers/uuid_helper.h>
#include <nx/sdk/ptr.h>

namespace korvalith::tool {

using nlohmann::json;
using nx::sdk::IAttribute;
using nx::sdk::toPtr;
using namespace nx::sdk::analytics;

namespace {

const char* attributeTypeName(IAttribute::Type type)
{
    switch (type)
    {
        case IAttribute::Type::undefined: return "undefined";
        case IAttribute::Type::number: return "number";
        case IAttribute::Type::boolean: return "boolean";
        case IAttribute::Type::string: return "string";
    }
    return "unknown";
}

std::string text(const char* value)
{
    return value ? value : "";
}

/** The double with the fewest digits that reads back as this float. */
double shortestDouble(float value)
{
    // Nine significant digits are enough to tell any two floats apart, so the loop tries 6 to 9.
    // For 0.05f the first try prints "0.05", which strtof reads back as the same float, and 0.05
    // is returned as a double. Converting the float directly would give 0.05000000074505806.
    char buffer[32];
    for (int precision = 6; precision <= 9; ++precision)
    {
        std::snprintf(buffer, sizeof(buffer), "%.*g", precision, value);
        if (std::strtof(buffer, nullptr) == value)
            return std::strtod(buffer, nullptr);
    }
    // NaN ends up here, since it equals nothing, not even itself.
    return value;
}

json attributesToJson(const IMetadata& item)
{
    // Made an array from the start: a default json value is null, and an item without attributes
    // must give [].
    json attributes = json::array();
    for (int i = 0; i < item.attributeCount(); ++i)
    {
        // toPtr takes over the reference that the getter returns and releases it at the end of the
        // pass.
        const auto attribute = toPtr(item.attribute(i));
        if (!attribute)
            continue;
        attributes.push_back({
            {"type", attributeTypeName(attribute->type())},
            {"name", text(attribute->name())},
            {"value", text(attribute->value())},
            {"confidence", shortestDouble(attribute->confidence())},
        });
    }
    return attributes;
}

json eventToJson(const IEventMetadata& event)
{
    json item = {
        {"typeId", text(event.typeId())},
        {"caption", text(event.caption())},
        {"description", text(event.description())},
        {"isActive", event.isActive()},
        {"confidence", shortestDouble(event.confidence())},
    };
    // The key is left out for an event without attributes, whereas an object carries it even when
    // the array is empty.
    if (event.attributeCount() > 0)
        item["attributes"] = attributesToJson(event);
    return item;
}

json objectToJson(const IObjectMetadata& object)
{
    const Rect box = object.boundingBox();
    return {
        {"typeId", text(object.typeId())},
        {"trackId", nx::sdk::UuidHelper::toStdString(object.trackId())},
        {"boundingBox", {
            {"x", shortestDouble(box.x)},
            {"y", shortestDouble(box.y)},
            {"width", shortestDouble(box.width)},
            {"height", shortestDouble(box.height)},
        }},
        {"confidence", shortestDouble(object.confidence())},
        {"attributes", attributesToJson(object)},
    };
}

// Works for both packet kinds, which share count() and at() but have different item types;
// itemToJson gets a reference valid for that call.
template<typename Packet, typename ItemToJson>
json itemsToJson(const Packet& packet, ItemToJson itemToJson)
{
    json items = json::array();
    for (int i = 0; i < packet.count(); ++i)
    {
        if (const auto item = toPtr(packet.at(i)))
            items.push_back(itemToJson(*item));
    }
    return items;
}

} // namespace

std::string jsonLine(const json& packet)
{
    // An indent of -1 keeps the output on one line. The default error handler would throw on text
    // that is not UTF-8, so replacement is asked for explicitly.
    return packet.dump(-1, ' ', /*ensure_ascii*/ false, json::error_handler_t::replace);
}

json packetToJson(const std::string& deviceId, const IMetadataPacket* packet)
{
    if (!packet)
        throw std::invalid_argument("no packet");
    // Starts out as the answer for a packet of another kind; the branches below overwrite "packet"
    // and "items" when an interface matches.
    json line = {
        {"device", deviceId},
        {"packet", "other"},
        {"timestampUs", packet->timestampUs()},
        {"durationUs", packet->durationUs()},
        {"items", json::array()},
    };
    if (const auto events = nx::sdk::queryInterfacePtr<IEventMetadataPacket>(packet))
    {
        line["packet"] = "event";
        line["items"] = itemsToJson(*events, eventToJson);
    }
    else if (const auto objects = nx::sdk::queryInterfacePtr<IObjectMetadataPacket>(packet))
    {
        line["packet"] = "object";
        line["items"] = itemsToJson(*objects, objectToJson);
    }
    return line;
}

} // namespace korvalith::tool
