/*
 * Builds the text of appliance messages and of the filter that selects them. Both take the
 * server's braced camera id; the message builders strip it through sourceIdOf, and
 * paddedMetaMessage measures its fixed text with messageTo before filling it up to size.
 */
#include "appliance_messages.h"

#include <protocol/zeromq_filter.h>

namespace korvalith::tool {

namespace sample = nx::vms_server_plugins::analytics::sample;

std::string sourceIdOf(std::string_view deviceId)
{
    // "{ab}" has size 4, so two characters from index 1 give "ab". An empty id throws
    // std::out_of_range.
    return std::string(deviceId.substr(1, deviceId.size() - 2));
}

std::string messageTo(std::string_view deviceId, std::string_view members)
{
    std::string message = std::string(sample::kZeromqFilterStart) + sourceIdOf(deviceId) + "\"";
    if (!members.empty())
        message.append(",").append(members);
    return message + "}";
}

std::string paddedMetaMessage(std::string_view deviceId, std::size_t size)
{
    constexpr std::string_view kPaddingStart = R"("padding":")";
    constexpr std::string_view kPaddingEnd =
        R"(","meta":{"metadata":{"annotations":[{"track_id":1,"class":"car","bbox":[0.1,0.1,0.2,0.2]}]}})";
    const std::size_t unpadded = messageTo(deviceId, std::string(kPaddingStart) + std::string(kPaddingEnd)).size();
    return messageTo(deviceId,
        std::string(kPaddingStart) + std::string(size - unpadded, 'x') + std::string(kPaddingEnd));
}

std::string subscriptionPrefix(std::string_view deviceId)
{
    return sample::makeZeromqFilter(deviceId);
}

} // namespace korvalith::tool
