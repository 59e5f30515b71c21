/*
 * Builds appliance messages as text for the tests. Several builders join ready-made members,
 * written without the braces of an object, and hand them to tool::messageTo() with the camera id;
 * captionedEventMessage() builds JSON values instead and goes through messageFor(). The literal
 * members keep their order and number format exactly as written.
 */
#include "appliance_messages.h"

#include <cstdio>

namespace korvalith::test {

namespace {

using nlohmann::ordered_json;

// The person of metaMember() as the event side words it: the same box, but as an object with named
// corners, and the score as 90 instead of 0.9.
std::string eventMember(int trackId)
{
    return R"("event":{"trigger_type":"Intrusion","counter":{"value":[7]},"object_list":[)"
        R"({"tid":)" + std::to_string(trackId)
        + R"(,"bbox":{"x0":0.1,"y0":0.2,"x1":0.3,"y1":0.6},"class":"person","score":90}]})";
}

std::string metaMember(int trackId)
{
    return R"("meta":{"topic":"analytics","metadata":{"annotations":[{"track_id":)"
        + std::to_string(trackId)
        + R"(,"class":"person","score":0.9,"bbox":[0.1,0.2,0.3,0.6]}]}})";
}

const std::string kEventTexts = R"("caption":"Zone A","description":"Intrusion into zone A")";

} // namespace

std::string deviceIdOfCamera(int camera)
{
    // Room for 38 characters and the terminator; camera 10 ends in -00000000000A.
    char text[39];
    std::snprintf(text, sizeof(text), "{5A0E1C2D-3B4F-4A6B-8C7D-%012X}", camera);
    return text;
}

std::string messageFor(std::string_view deviceId, const ordered_json& members)
{
    // The members' text without the braces of their object.
    const std::string object = members.dump();
    // {"a":1} becomes "a":1, and an empty object becomes nothing. The cut is blind, so `members`
    // has to be an object.
    return tool::messageTo(deviceId, std::string_view(object).substr(1, object.size() - 2));
}

std::string metaMessage(std::string_view deviceId, int trackId)
{
    return tool::messageTo(deviceId, metaMember(trackId));
}

std::string twoObjectMetaMessage(std::string_view deviceId, int trackId)
{
    const std::string first = std::to_string(trackId);
    const std::string second = std::to_string(trackId + 1);
    return tool::messageTo(deviceId, R"("meta":{"source":"rtsp://appliance/1","topic":"meta",)"
        R"("timestamp":1700000000000,"process_time":12,"metadata":{"annotations":[)"
        R"({"track_id":)" + first + R"(,"class":"person","score":0.91,"bbox":[0.1,0.2,0.3,0.6]},)"
        R"({"track_id":)" + second + R"(,"class":"car","score":0.84,"bbox":[0.5,0.5,0.8,0.7]}]}})");
}

std::string eventMessage(std::string_view deviceId, int trackId)
{
    return tool::messageTo(deviceId, kEventTexts + "," + eventMember(trackId));
}

std::string eventAndMetaMessage(std::string_view deviceId, int trackId)
{
    return tool::messageTo(deviceId, kEventTexts + "," + eventMember(trackId) + "," + metaMember(trackId));
}

std::string captionedEventMessage(std::string_view deviceId, const std::string& caption)
{
    const ordered_json man = {{"tid", 1}, {"class", "man"}, {"bbox", {{"x0", 0}, {"y0", 0}, {"x1", 1}, {"y1", 1}}}};
    // The caption passes through the JSON library, which escapes quotes and backslashes in it.
    // array() is explicit because a brace list with one JSON value can be taken for the value
    // itself.
    return messageFor(deviceId, {{"caption", caption}, {"description", "d"},
        {"event", {{"trigger_type", "Alarm In"}, {"object_list", ordered_json::array({man})}}}});
}

std::string neutralMessage(std::string_view deviceId)
{
    return tool::messageTo(deviceId, R"("timestamp":1)");
}

std::string truncatedMessage(std::string_view deviceId)
{
    return tool::subscriptionPrefix(deviceId);
}

} // namespace korvalith::test
