#include "appliance_messages.h"

#include <protocol/zeromq_filter.h>

namespace korvalith::test {

namespace {

// "{", the first 8 digits of the id, as the plugin writes its device prefix.
constexpr std::size_t kIdCharactersInPrefix = 9;

} // namespace

std::string sourceId(const std::string& deviceId)
{
    return deviceId.substr(1, deviceId.size() - 2);
}

std::string messageFor(const std::string& deviceId, const nlohmann::ordered_json& members)
{
    nlohmann::ordered_json message = {{"src_uuid", sourceId(deviceId)}};
    for (const auto& [key, value]: members.items())
        message[key] = value;
    return message.dump();
}

std::string eventFor(const std::string& deviceId, const std::string& caption)
{
    using nlohmann::ordered_json;
    const ordered_json man = {{"tid", 1}, {"class", "man"}, {"bbox", {{"x0", 0}, {"y0", 0}, {"x1", 1}, {"y1", 1}}}};
    return messageFor(deviceId, {{"caption", caption}, {"description", "d"},
        {"event", {{"trigger_type", "Alarm In"}, {"object_list", ordered_json::array({man})}}}});
}

std::string subscriptionPrefix(const std::string& deviceId)
{
    return nx::vms_server_plugins::analytics::sample::makeZeromqFilter(deviceId);
}

std::string agentLogPrefix(const std::string& deviceId)
{
    return "[device_" + deviceId.substr(0, kIdCharactersInPrefix) + "..}] ";
}

} // namespace korvalith::test
