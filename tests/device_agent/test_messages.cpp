/*
 * Builds test messages by joining JSON members as text and passing them to messageTo with the
 * device id. The members carry no comma at either end, so whoever joins them adds the commas
 * between.
 */
#include "test_messages.h"

#include <tools/korvalith/appliance/appliance_messages.h>

namespace korvalith::test {

namespace {

// The box here is an object with named corners and the score is 90, while metaMember() writes the
// same box as an array and the score as 0.9.
std::string eventMember(std::int32_t trackId)
{
    return R"("event":{"trigger_type":"Intrusion","counter":{"value":[7]},"object_list":[)"
        R"({"tid":)" + std::to_string(trackId)
        + R"(,"bbox":{"x0":0.1,"y0":0.2,"x1":0.3,"y1":0.6},"class":"person","score":90}]})";
}

// The closing brackets end the annotation, the list, metadata and meta, but not the message around
// them.
std::string metaMember(std::int32_t trackId)
{
    return R"("meta":{"topic":"analytics","metadata":{"annotations":[{"track_id":)"
        + std::to_string(trackId)
        + R"(,"class":"person","score":0.9,"bbox":[0.1,0.2,0.3,0.6]}]}})";
}

const std::string kEventTexts = R"("caption":"Zone A","description":"Intrusion into zone A")";

} // namespace

std::string eventMessage(std::string_view deviceId, std::int32_t trackId)
{
    return korvalith::tool::messageTo(deviceId, kEventTexts + "," + eventMember(trackId));
}

std::string metaMessage(std::string_view deviceId, std::int32_t trackId)
{
    return korvalith::tool::messageTo(deviceId, metaMember(trackId));
}

std::string eventAndMetaMessage(std::string_view deviceId, std::int32_t trackId)
{
    return korvalith::tool::messageTo(deviceId,
        kEventTexts + "," + eventMember(trackId) + "," + metaMember(trackId));
}

std::string neutralMessage(std::string_view deviceId)
{
    return korvalith::tool::messageTo(deviceId, R"("timestamp":1)");
}

std::string truncatedMessage(std::string_view deviceId)
{
    return korvalith::tool::subscriptionPrefix(deviceId);
}

} // namespace korvalith::test
