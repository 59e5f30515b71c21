#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nx/sdk/uuid.h>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The text "%29.29s%08x}" of the track-base text and the track id: the base's first 29
 * characters (the brace, four digit groups and 4 digits of the last), the id's 32-bit pattern
 * as 8 lower-case hex digits, and a closing brace.
 */
std::string trackUuidText(std::string_view trackBaseUuid, std::int32_t trackId);

/**
 * The server-side identity of an appliance track: the first 12 bytes of the camera's track-base
 * UUID, then the track id, most significant byte first. Read back from trackUuidText() by the
 * SDK's parser.
 */
nx::sdk::Uuid trackIdToTrackUuid(std::string_view trackBaseUuid, std::int32_t trackId);

} // namespace nx::vms_server_plugins::analytics::sample
