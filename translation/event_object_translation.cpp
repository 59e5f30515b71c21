#include "event_object_translation.h"

#include <algorithm>
#include <string>

#include <nx/sdk/analytics/helpers/object_metadata.h>
#include <nx/sdk/analytics/helpers/object_metadata_packet.h>

#include "message_values.h"
#include "object_attributes.h"
#include "object_entry.h"
#include "object_list_packet.h"
#include "track_cache.h"
#include "track_identity.h"

namespace nx::vms_server_plugins::analytics::sample {

using nlohmann::json;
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
const BoxPaths kBox{kBoxX0, kBoxY0, kBoxX1, kBoxY1};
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
const FacePaths kFacePaths{kFace, kFaceName, kFaceGroups, FaceGroups::text, kFaceMask, kFaceAge, kFaceGender};

// Relative to a zone point.
const MessagePath kPointX("/x");
const MessagePath kPointY("/y");

// The bounding rectangle of the rule's region; an empty region gives (1, 1, -1, -1).
Rect zoneBox(const json& message)
{
    // The minima start at 1 and the maxima at 0, so the result fits points whose coordinates lie
    // within 0 to 1. Points (0.2, 0.3) and (0.6, 0.8) give x 0.2, y 0.3, width 0.4 and height 0.5.
    float minX = 1.0F, minY = 1.0F, maxX = 0.0F, maxY = 0.0F;
    const json& zone = MessageReader::valueAt(message, kZone);
    if (!zone.is_null())
    {
        for (const json& point: zone)
        {
            // A point without x or y reads as null, which readFloat() rejects: an incomplete point
            // raises instead of distorting the rectangle.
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

// Has to run after makeObject() has set the entry's own box, because it replaces that box. A plate
// text that is present but empty adds no plate attribute, yet owner, group and the region's box
// still apply.
void addPlate(ObjectMetadata& item, const json& message, const json& entry, const json& plateText)
{
    addTextAttributeIfNotEmpty(item, attribute_name::kPlate, MessageReader::readString(plateText));
    // Once there is a first plate, its name and groups must be strings, since readString() raises
    // for null too; an empty string is fine and adds nothing.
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

Ptr<ObjectMetadata> makeObject(
    const json& message, const json& entry, const json& caption, CameraTracks& tracks)
{
    auto item = objectOfClass(entry, kClass);
    // The id is required: null raises. Only the low 32 bits count, so 4294967297 becomes track 1.
    const std::int32_t trackId = MessageReader::readInt32(inEntry(entry, kTid));
    item->setTrackId(trackIdToTrackUuid(tracks.trackBaseUuid(), trackId));
    item->setBoundingBox(entryBox(entry, kBox));

    // Must be a string, though it may be empty, in which case the attribute is still added. As the
    // read happens per entry, a null caption does not raise for an empty list.
    const std::string& captionText = MessageReader::readString(caption);
    addTextAttribute(*item, attribute_name::kCaption, captionText);
    // Stored before plate and face are read, so the caption is already handed to the cache if one
    // of those reads raises.
    tracks.trackCache().put(trackId, captionText);

    const json& plateText = inEntry(entry, kPlateText);
    if (!plateText.is_null())
        addPlate(*item, message, entry, plateText);

    addFace(*item, entry, kFacePaths);
    return item;
}

} // namespace

TranslationOutput generateObjectMetadataPacket(
    const json& message, const CameraReadings& readings, CameraTracks& tracks)
{
    return objectListPacket(kOperation, message, kObjectList, readings,
        [&](ObjectMetadataPacket& packet, const json& objects)
        {
            packet.setDurationUs(
                readings.settings.enableMetadata ? kDurationWithMetadataUs : kDurationWithoutMetadataUs);
            const json& caption = MessageReader::valueAt(message, kCaption);
            for (const json& entry: objects)
                packet.addItem(makeObject(message, entry, caption, tracks).get());
        });
}

} // namespace nx::vms_server_plugins::analytics::sample
