#include "event_object_translation.h"

#include <algorithm>
#include <string>

#include <nx/sdk/analytics/helpers/object_metadata.h>
#include <nx/sdk/analytics/helpers/object_metadata_packet.h>

#include "message_values.h"
#include "object_attributes.h"
#include "track_cache.h"
#include "track_identity.h"
#include "type_tables.h"

namespace nx::vms_server_plugins::analytics::sample {

using nlohmann::json;
using nx::sdk::makePtr;
using nx::sdk::Ptr;
using namespace nx::sdk::analytics;

namespace {

constexpr const char* kOperation = "generateObjectMetadataPacket";

// Shorter while meta messages carry the boxes as well; longer when event objects stand alone.
constexpr std::int64_t kDurationWithMetadataUs = 200'000;
constexpr std::int64_t kDurationWithoutMetadataUs = 1'200'000;

const MessagePath kCaption("/caption");
const MessagePath kObjectList("/event/object_list");
const MessagePath kZone("/event/zone");

// Relative to an object entry.
const MessagePath kClass("/class");
const MessagePath kTid("/tid");
const MessagePath kBoxX0("/bbox/x0");
const MessagePath kBoxY0("/bbox/y0");
const MessagePath kBoxX1("/bbox/x1");
const MessagePath kBoxY1("/bbox/y1");
const MessagePath kPlateText("/lp_text");
const MessagePath kFirstPlate("/plates/0");
const MessagePath kPlateOwner("/plates/0/name");
const MessagePath kPlateGroups("/plates/0/groups_str");
const MessagePath kFace("/face");
const MessagePath kFaceName("/face/name");
const MessagePath kFaceGroups("/face_groups_str");
const MessagePath kFaceMask("/face/mask");
const MessagePath kFaceAge("/face/age");
const MessagePath kFaceGender("/face/gender");
const FaceAttributePaths kFacePaths{kFaceMask, kFaceAge, kFaceGender};

// Relative to a zone point.
const MessagePath kPointX("/x");
const MessagePath kPointY("/y");

const json& inEntry(const json& entry, const MessagePath& path)
{
    return MessageReader::valueAt(entry, path, NullOnTheWay::isAbsent);
}

// The bounding rectangle of the rule's region; an empty region gives (1, 1, -1, -1).
Rect zoneBox(const json& message)
{
    float minX = 1.0F, minY = 1.0F, maxX = 0.0F, maxY = 0.0F;
    const json& zone = MessageReader::valueAt(message, kZone);
    if (!zone.is_null())
    {
        for (const json& point: zone)
        {
            const float x = MessageReader::readFloat(MessageReader::valueAt(point, kPointX));
            const float y = MessageReader::readFloat(MessageReader::valueAt(point, kPointY));
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
    }
    return Rect{minX, minY, maxX - minX, maxY - minY};
}

void addPlate(ObjectMetadata& item, const json& message, const json& entry, const json& plateText)
{
    addTextAttributeIfNotEmpty(item, attribute_name::kPlate, MessageReader::readString(plateText));
    if (!inEntry(entry, kFirstPlate).is_null())
    {
        addTextAttributeIfNotEmpty(
            item, attribute_name::kOwner, MessageReader::readString(inEntry(entry, kPlateOwner)));
        addTextAttributeIfNotEmpty(
            item, attribute_name::kGroup, MessageReader::readString(inEntry(entry, kPlateGroups)));
    }
    // The plate's own box is only the plate; the rule's region shows where the vehicle is.
    item.setBoundingBox(zoneBox(message));
}

void addFace(ObjectMetadata& item, const json& entry)
{
    addFaceName(item, inEntry(entry, kFaceName));
    const json& groups = inEntry(entry, kFaceGroups);
    if (!groups.is_null())
        addTextAttributeIfNotEmpty(item, attribute_name::kGroup, MessageReader::readString(groups));
    addMaskedFaceAttributes(item, entry, kFacePaths);
}

Ptr<ObjectMetadata> makeObject(
    const json& message, const json& entry, const json& caption, CameraTracks& tracks)
{
    auto item = makePtr<ObjectMetadata>();
    item->setTypeId(std::string(classToObjectTypeId(MessageReader::readString(inEntry(entry, kClass)))));
    const std::int32_t trackId = MessageReader::readInt32(inEntry(entry, kTid));
    item->setTrackId(trackIdToTrackUuid(tracks.trackBaseUuid(), trackId));

    const float x0 = MessageReader::readFloat(inEntry(entry, kBoxX0));
    const float y0 = MessageReader::readFloat(inEntry(entry, kBoxY0));
    const float x1 = MessageReader::readFloat(inEntry(entry, kBoxX1));
    const float y1 = MessageReader::readFloat(inEntry(entry, kBoxY1));
    item->setBoundingBox(Rect{x0, y0, x1 - x0, y1 - y0});

    const std::string& captionText = MessageReader::readString(caption);
    addTextAttribute(*item, attribute_name::kCaption, captionText);
    tracks.trackCache().put(trackId, captionText);

    const json& plateText = inEntry(entry, kPlateText);
    if (!plateText.is_null())
        addPlate(*item, message, entry, plateText);

    if (!inEntry(entry, kFace).is_null())
        addFace(*item, entry);
    return item;
}

} // namespace

TranslationOutput generateObjectMetadataPacket(
    const json& message, const CameraReadings& readings, CameraTracks& tracks)
{
    TranslationOutput output;
    try
    {
        const json& objects = MessageReader::valueAt(message, kObjectList);
        if (objects.empty())
            return output;

        auto packet = makePtr<ObjectMetadataPacket>();
        packet->setTimestampUs(readings.frameTimestampUs());
        packet->setDurationUs(readings.enableMetadata() ? kDurationWithMetadataUs : kDurationWithoutMetadataUs);

        const json& caption = MessageReader::valueAt(message, kCaption);
        for (const json& entry: objects)
            packet->addItem(makeObject(message, entry, caption, tracks).get());
        output.packets.push_back(std::move(packet));
    }
    catch (const std::exception& e)
    {
        logException(output, kOperation, e);
    }
    return output;
}

} // namespace nx::vms_server_plugins::analytics::sample
