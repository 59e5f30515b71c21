#include "appliance_messages.h"

namespace korvalith::test {

namespace {

// "{", the first 8 digits of the id, as the plugin writes its device prefix.
constexpr std::size_t kIdCharactersInPrefix = 9;

} // namespace

std::string messageFor(const std::string& deviceId, const nlohmann::ordered_json& members)
{
    // The members' text without the braces of their object.
    const std::string object = nlohmann::ordered_json(members).dump();
    return tool::messageTo(deviceId, std::string_view(object).substr(1, object.size() - 2));
}

std::string eventFor(const std::string& deviceId, const std::string& caption)
{
    using nlohmann::ordered_json;
    const ordered_json man = {{"tid", 1}, {"class", "man"}, {"bbox", {{"x0", 0}, {"y0", 0}, {"x1", 1}, {"y1", 1}}}};
    return messageFor(deviceId, {{"caption", caption}, {"description", "d"},
        {"event", {{"trigger_type", "Alarm In"}, {"object_list", ordered_json::array({man})}}}});
}

std::string agentLogPrefix(const std::string& deviceId)
{
    return "[device_" + deviceId.substr(0, kIdCharactersInPrefix) + "..}] ";
}

} // namespace korvalith::test
