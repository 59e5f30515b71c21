/*
 * Builds the byte prefix that picks out one camera's messages, and takes the camera id back out of
 * such a prefix.
 */
#include "zeromq_filter.h"

#include <algorithm>

namespace nx::vms_server_plugins::analytics::sample {

std::string makeZeromqFilter(std::string_view deviceId)
{
    // Ids too short to have braces leave nothing of themselves.
    const std::string_view withoutBraces =
        deviceId.size() >= 2 ? deviceId.substr(1, deviceId.size() - 2) : std::string_view();

    std::string filter(kZeromqFilterStart);
    filter += withoutBraces;
    filter += '"';
    // The start takes 13 characters, so an id of up to 113 keeps its closing quote.
    filter.resize(std::min(filter.size(), kZeromqFilterMaxLength));
    return filter;
}

std::string_view zeromqFilterCameraId(std::string_view filter)
{
    if (filter.substr(0, kZeromqFilterStart.size()) != kZeromqFilterStart)
        return {};
    filter.remove_prefix(kZeromqFilterStart.size());
    // A filter cut at the maximum length may lack the quote.
    if (!filter.empty() && filter.back() == '"')
        filter.remove_suffix(1);
    return filter;
}

} // namespace nx::vms_server_plugins::analytics::sample
