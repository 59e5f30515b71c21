#include "appliance_messages.h"

namespace korvalith::reliability {

std::string metaMessage(const std::string& srcUuid, int trackId)
{
    const std::string first = std::to_string(trackId);
    const std::string second = std::to_string(trackId + 1);
    return R"({"src_uuid":")" + srcUuid + R"(","meta":{"source":"rtsp://appliance/1","topic":"meta",)"
        R"("timestamp":1700000000000,"process_time":12,"metadata":{"annotations":[)"
        R"({"track_id":)" + first + R"(,"class":"person","score":0.91,"bbox":[0.1,0.2,0.3,0.6]},)"
        R"({"track_id":)" + second + R"(,"class":"car","score":0.84,"bbox":[0.5,0.5,0.8,0.7]}]}}})";
}

std::string paddedMetaMessage(const std::string& srcUuid, std::size_t size)
{
    const std::string start = R"({"src_uuid":")" + srcUuid + R"(","padding":")";
    const std::string end = R"(","meta":{"metadata":{"annotations":[{"track_id":1,"class":"car","bbox":[0.1,0.1,0.2,0.2]}]}}})";
    return start + std::string(size - start.size() - end.size(), 'x') + end;
}

std::string eventMessage(const std::string& srcUuid, int trackId)
{
    return R"({"src_uuid":")" + srcUuid + R"(","timestamp":1700000000,"source":"appliance",)"
        R"("caption":"Intrusion Zone 1","description":"Person in zone",)"
        R"("event":{"trigger_type":"Intrusion","trigger_id":3,"ch":1,"counter":{"value":[4]},)"
        R"("object_list":[{"tid":)" + std::to_string(trackId)
        + R"(,"bbox":{"x0":0.1,"y0":0.2,"x1":0.3,"y1":0.6},"class":"person","score":91}],)"
        R"("zone":[{"x":0.1,"y":0.1},{"x":0.9,"y":0.1},{"x":0.9,"y":0.9},{"x":0.1,"y":0.9}]}})";
}

} // namespace korvalith::reliability
