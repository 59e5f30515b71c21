/*
 * Sums the message counts in the relay's log lines; a line counts if the label directly follows
 * the relay's name and nothing but digits follows the label.
 */
#include "other_cameras_in_log.h"

#include <cstdlib>

#include <protocol/log_labels.h>

namespace korvalith::tool {

using nx::vms_server_plugins::analytics::sample::kOtherCamerasLabel;

std::size_t otherCameraMessagesInLog(const std::vector<std::string>& lines)
{
    constexpr std::string_view kRelayLine = "] threadFuncZeromqLoop";
    std::size_t count = 0;
    for (const std::string& line: lines)
    {
        const auto relay = line.find(kRelayLine);
        // compare() stops at the end of the line, so a line that ends within the label differs and
        // is skipped.
        if (relay == std::string::npos || line.compare(relay + kRelayLine.size(), kOtherCamerasLabel.size(), kOtherCamerasLabel) != 0)
            continue;
        const std::string digits = line.substr(relay + kRelayLine.size() + kOtherCamerasLabel.size());
        if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos)
            count += static_cast<std::size_t>(std::strtoull(digits.c_str(), nullptr, 10));
    }
    return count;
}

} // namespace korvalith::tool
