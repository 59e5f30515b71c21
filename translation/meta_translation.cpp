#include "meta_translation.h"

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

constexpr const char* kOperation = "generateObjectMetadataPacket_only";

constexpr std::int64_t kDurationUs = 300'000;

constexpr std::string_view kPlateClass = "lp";
constexpr std::string_view kFaceClass = "face";
constexpr char kGroupSeparator = ',';

const MessagePath kAnnotations("/meta/metadata/annotations");

// Relative to an annotation.
const MessagePath kClass("/class");
const MessagePath kTrackId("/track_id");
const MessagePath kBox0("/bbox/0");
const MessagePath kBox1("/bbox/1");
const MessagePath kBox2("/bbox/2");
const MessagePath kBox3("/bbox/3");
const MessagePath kPlateText("/lp_text");
const MessagePath kFace("/face");
const MessagePath kFaceName("/face/name");
const MessagePath kFaceGroups("/face/groups");
const MessagePath kFaceMask("/face/attribute/mask");
const MessagePath kFaceAge("/face/attribute/age");
const MessagePath kFaceGender("/face/attribute/gender");
const FaceAttributePaths kFacePaths{kFaceMask, kFaceAge, kFaceGender};

const json& inEntry(const json& entry, const MessagePath& path)
{
    return MessageReader::valueAt(entry, path, NullOnTheWay::isAbsent);
}

bool isClass(const json& entry, std::string_view objectClass)
{
    const json& value = inEntry(entry, kClass);
    return value.is_string() && value.get_ref<const std::string&>() == objectClass;
}

// Annotations that the skip settings leave out: plates without text, faces without analysis.
bool isSkipped(const json& entry, const CameraReadings& readings)
{
    if (readings.skipNullPlateObject() && isClass(entry, kPlateClass) && inEntry(entry, kPlateText).is_null())
        return true;
    return readings.skipNullFaceObject() && isClass(entry, kFaceClass) && inEntry(entry, kFace).is_null();
}

void addFaceGroups(ObjectMetadata& item, const json& groups)
{
    std::string joined;
    for (const json& group: groups)
    {
        const std::string& text = MessageReader::readString(group);
        if (!joined.empty())
            joined += kGroupSeparator;
        joined += text;
    }
    addTextAttributeIfNotEmpty(item, attribute_name::kGroup, joined);
}

void addFace(ObjectMetadata& item, const json& entry)
{
    addFaceName(item, inEntry(entry, kFaceName));
    const json& groups = inEntry(entry, kFaceGroups);
    if (!groups.is_null())
        addFaceGroups(item, groups);
    addMaskedFaceAttributes(item, entry, kFacePaths);
}

Ptr<ObjectMetadata> makeObject(const json& entry, std::int32_t trackId, CameraTracks& tracks)
{
    auto item = makePtr<ObjectMetadata>();
    item->setTypeId(std::string(classToObjectTypeId(MessageReader::readString(inEntry(entry, kClass)))));
    item->setTrackId(trackIdToTrackUuid(tracks.trackBaseUuid(), trackId));

    TrackCache& cache = tracks.trackCache();
    if (cache.probe(trackId))
        addTextAttribute(*item, attribute_name::kCaption, cache.value_of(trackId));

    const float b0 = MessageReader::readFloat(inEntry(entry, kBox0));
    const float b1 = MessageReader::readFloat(inEntry(entry, kBox1));
    const float b2 = MessageReader::readFloat(inEntry(entry, kBox2));
    const float b3 = MessageReader::readFloat(inEntry(entry, kBox3));
    item->setBoundingBox(Rect{b0, b1, b2 - b0, b3 - b1});

    const json& plateText = inEntry(entry, kPlateText);
    if (!plateText.is_null())
        addTextAttributeIfNotEmpty(*item, attribute_name::kPlate, MessageReader::readString(plateText));

    if (!inEntry(entry, kFace).is_null())
        addFace(*item, entry);
    return item;
}

} // namespace

TranslationOutput generateObjectMetadataPacket_only(
    const json& message, const CameraReadings& readings, CameraTracks& tracks)
{
    TranslationOutput output;
    try
    {
        const json& annotations = MessageReader::valueAt(message, kAnnotations);
        if (annotations.empty())
            return output;

        auto packet = makePtr<ObjectMetadataPacket>();
        packet->setTimestampUs(readings.frameTimestampUs());
        packet->setDurationUs(kDurationUs);

        for (const json& entry: annotations)
        {
            if (isSkipped(entry, readings))
                continue;
            const std::int32_t trackId = MessageReader::readInt32(inEntry(entry, kTrackId));
            // With metadata off, only the tracks of recent events are shown.
            if (!readings.enableMetadata() && !tracks.trackCache().probe(trackId))
                continue;
            packet->addItem(makeObject(entry, trackId, tracks).get());
        }
        output.packets.push_back(std::move(packet));
    }
    catch (const std::exception& e)
    {
        logException(output, kOperation, e);
    }
    return output;
}

} // namespace nx::vms_server_plugins::analytics::sample
