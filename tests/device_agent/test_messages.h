#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvalith::test {

/** Appliance messages for the camera of this device id (in braces), in the appliance's shape. */

/** An intrusion by one person of this track, with a counter value. */
std::string eventMessage(std::string_view deviceId, std::int32_t trackId = 12);

/** One analysed frame with one person of this track. */
std::string metaMessage(std::string_view deviceId, std::int32_t trackId = 12);

/** The members of both: the event, then the meta output. */
std::string eventAndMetaMessage(std::string_view deviceId, std::int32_t trackId = 12);

/** A valid message of neither kind: parsed, then dropped. */
std::string neutralMessage(std::string_view deviceId);

/** The start of a message alone, cut off after the camera id: no JSON. */
std::string truncatedMessage(std::string_view deviceId);

} // namespace korvalith::test
