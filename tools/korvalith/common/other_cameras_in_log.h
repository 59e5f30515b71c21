#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace korvalith::tool {

/**
 * The messages for other servers' cameras that the engine's relay counted, as its log tells: the
 * sum of its " messages for cameras of other servers: " lines. Such messages give no diagnostic
 * event, since appliances that feed several servers send them normally.
 */
std::size_t otherCameraMessagesInLog(const std::vector<std::string>& lines);

} // namespace korvalith::tool
