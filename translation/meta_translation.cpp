#include "meta_translation.h"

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

constexpr const char* kOperation = "generateObjectMetadataPacket_only";

constexpr std::int64_t kDurationUs = 300'000;

constexpr std::string_view kPlateClass = "lp";
constexpr std::string_view kFaceClass = "face";

const MessagePath kAnnotations("/meta/metadata/annotations");

// Relative to an annotation: the values of an event object, where meta messages place them.
const MessagePath kClass("/class");
const MessagePath kTrackId("/track_id");
const MessagePath kBox0("/bbox/0");
const MessagePath kBox1("/bbox/1");
const MessagePath kBox2("/bbox/2");
const MessagePath kBox3("/bbox/3");
// Elements 0 to 3 take the places that the event translation gives to x0, y0, x1 and y1.
const BoxPaths kBox{kBox0, kBox1, kBox2, kBox3};
const MessagePath kPlateText("/lp_text");
const MessagePath kFace("/face");
const MessagePath kFaceName("/face/name");
const MessagePath kFaceGroups("/face/groups");
const MessagePath kFaceMask("/face/attribute/mask");
const MessagePath kFaceAge("/face/attribute/age");
const MessagePath kFaceGender("/face/attribute/gender");
// The groups are a list of strings here, which addFaceGroups() joins, while events bring one ready
// text.
const FacePaths kFacePaths{kFace, kFaceName, kFaceGroups, FaceGroups::list, kFaceMask, kFaceAge, kFaceGender};

bool isClass(const json& entry, std::string_view objectClass)
{
    // A class that is missing or not a string matches nothing and does not raise; the type test
    // must come before get_ref(), which would throw.
    const json& value = inEntry(entry, kClass);
    return value.is_string() && value.get_ref<const std::string&>() == objectClass;
}

// Annotations that the skip settings leave out: plates without text, faces without analysis.
bool isSkipped(const json& entry, const CameraReadings& readings)
{
    if (readings.settings.skipNullPlateObject && isClass(entry, kPlateClass) && inEntry(entry, kPlateText).is_null())
        return true;
    return readings.settings.skipNullFaceObject && isClass(entry, kFaceClass) && inEntry(entry, kFace).is_null();
}

Ptr<ObjectMetadata> makeObject(const json& entry, std::int32_t trackId, CameraTracks& tracks)
{
    auto item = objectOfClass(entry, kClass);
    item->setTrackId(trackIdToTrackUuid(tracks.trackBaseUuid(), trackId));

    TrackCache& cache = tracks.trackCache();
    // A track without a cached caption gets no caption attribute at all, unlike an event object,
    // which carries even an empty one.
    if (cache.probe(trackId))
        addTextAttribute(*item, attribute_name::kCaption, cache.value_of(trackId));

    item->setBoundingBox(entryBox(entry, kBox));

    // The plate text leaves the box alone: the item keeps the annotation's own box, where the
    // event translation would put the region's.
    const json& plateText = inEntry(entry, kPlateText);
    if (!plateText.is_null())
        addTextAttributeIfNotEmpty(*item, attribute_name::kPlate, MessageReader::readString(plateText));

    addFace(*item, entry, kFacePaths);
    return item;
}

} // namespace

TranslationOutput generateObjectMetadataPacket_only(
    const json& message, const CameraReadings& readings, CameraTracks& tracks)
{
    return objectListPacket(kOperation, message, kAnnotations, readings,
        [&](ObjectMetadataPacket& packet, const json& annotations)
        {
            packet.setDurationUs(kDurationUs);
            for (const json& entry: annotations)
            {
                if (isSkipped(entry, readings))
                    continue;
                const std::int32_t trackId = MessageReader::readInt32(inEntry(entry, kTrackId));
                // With metadata off, only the tracks of recent events are shown.
                if (!readings.settings.enableMetadata && !tracks.trackCache().probe(trackId))
                    continue;
                packet.addItem(makeObject(entry, trackId, tracks).get());
            }
        });
}

} // namespace nx::vms_server_plugins::analytics::sample
