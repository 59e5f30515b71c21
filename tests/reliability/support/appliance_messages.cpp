/*
 * Builds the JSON bodies of meta and event messages by joining raw string pieces around the track
 * ids, and leaves the addressing to tool::messageTo. Apart from device id and track id the content
 * is fixed, so equal arguments give equal bodies.
 */
#include "appliance_messages.h"

#include <cstdio>

namespace korvalith::reliability {

// The second object takes trackId + 1, so callers wanting distinct tracks advance by 2: ids 1 and
// 3 give tracks 1, 2 and 3, 4.
std::string metaMessage(const std::string& deviceId, int trackId)
{
    const std::string first = std::to_string(trackId);
    const std::string second = std::to_string(trackId + 1);
    return tool::messageTo(deviceId, R"("meta":{"source":"rtsp://appliance/1","topic":"meta",)"
        R"("timestamp":1700000000000,"process_time":12,"metadata":{"annotations":[)"
        R"({"track_id":)" + first + R"(,"class":"person","score":0.91,"bbox":[0.1,0.2,0.3,0.6]},)"
        R"({"track_id":)" + second + R"(,"class":"car","score":0.84,"bbox":[0.5,0.5,0.8,0.7]}]}})");
}

std::string eventMessage(const std::string& deviceId, int trackId)
{
    return tool::messageTo(deviceId, R"("timestamp":1700000000,"source":"appliance",)"
        R"("caption":"Intrusion Zone 1","description":"Person in zone",)"
        R"("event":{"trigger_type":"Intrusion","trigger_id":3,"ch":1,"counter":{"value":[4]},)"
        R"("object_list":[{"tid":)" + std::to_string(trackId)
        + R"(,"bbox":{"x0":0.1,"y0":0.2,"x1":0.3,"y1":0.6},"class":"person","score":91}],)"
        R"("zone":[{"x":0.1,"y":0.1},{"x":0.9,"y":0.1},{"x":0.9,"y":0.9},{"x":0.1,"y":0.9}]})");
}

std::string deviceIdOfCamera(int camera)
{
    // 38 characters and the terminating zero.
    char text[39];
    std::snprintf(text, sizeof(text), "{5A0E1C2D-3B4F-4A6B-8C7D-%012X}", camera);
    return text;
}

} // namespace korvalith::reliability
