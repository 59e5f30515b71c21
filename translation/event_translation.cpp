#include "event_translation.h"

#include <string>

#include <nx/sdk/analytics/helpers/event_metadata.h>
#include <nx/sdk/analytics/helpers/event_metadata_packet.h>
#include <nx/sdk/analytics/helpers/object_metadata.h>
#include <nx/sdk/analytics/helpers/object_metadata_packet.h>

#include "message_values.h"
#include "object_types.h"
#include "type_tables.h"

namespace nx::vms_server_plugins::analytics::sample {

using nlohmann::json;
using nx::sdk::IAttribute;
using nx::sdk::makePtr;
using nx::sdk::Ptr;
using namespace nx::sdk::analytics;

namespace {

constexpr const char* kOperation = "generateEventMetadataPacket";

constexpr std::int64_t kEventDurationUs = 300'000;
constexpr std::int64_t kCounterDurationUs = 600'000'000;
// A dot in the corner: the counter object carries its value, not a place.
constexpr Rect kCounterBox{0.05F, 0.05F, 0.001F, 0.001F};

const MessagePath kCaption("/caption");
const MessagePath kDescription("/description");
const MessagePath kTriggerType("/event/trigger_type");
// The count is the first element of an array. An empty array reads as absent and gives no counter
// object; a bare number in the array's place raises.
const MessagePath kCounterValue("/event/counter/value/0");

Ptr<ObjectMetadataPacket> makeCounterPacket(const json& counterValue, const std::string& caption,
    const CameraReadings& readings, const CameraTracks& tracks)
{
    auto packet = makePtr<ObjectMetadataPacket>();
    packet->setTimestampUs(readings.frameTimestampUs);
    packet->setDurationUs(kCounterDurationUs);

    auto item = makePtr<ObjectMetadata>();
    item->setTypeId(std::string(kCounterObjectType.id));
    item->setTrackId(tracks.counterTrackId());
    item->setBoundingBox(kCounterBox);
    item->addAttribute(IAttribute::Type::number, caption,
        std::to_string(MessageReader::readInt32(counterValue)));
    packet->addItem(item.get());
    return packet;
}

} // namespace

TranslationOutput generateEventMetadataPacket(
    const json& message, const CameraReadings& readings, const CameraTracks& tracks)
{
    TranslationOutput output;
    try
    {
        const json& caption = MessageReader::valueAt(message, kCaption);
        if (caption.is_null())
            return output;
        const json& description = MessageReader::valueAt(message, kDescription);
        if (description.is_null())
            return output;
        const json& triggerType = MessageReader::valueAt(message, kTriggerType);
        if (triggerType.is_null())
            return output;

        auto packet = makePtr<EventMetadataPacket>();
        packet->setTimestampUs(readings.frameTimestampUs);
        packet->setDurationUs(kEventDurationUs);

        auto item = makePtr<EventMetadata>();
        item->setTypeId(std::string(triggerTypeToEventTypeId(MessageReader::readString(triggerType))));
        item->setIsActive(true);
        item->setCaption(MessageReader::readString(caption));
        item->setDescription(MessageReader::readString(description));
        packet->addItem(item.get());

        if (readings.settings.showCounter)
        {
            const json& counterValue = MessageReader::valueAt(message, kCounterValue);
            if (!counterValue.is_null())
            {
                output.packets.push_back(
                    makeCounterPacket(counterValue, MessageReader::readString(caption), readings, tracks));
            }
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
