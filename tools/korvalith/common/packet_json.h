#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include <nx/sdk/analytics/i_metadata_packet.h>

namespace korvalith::tool {

/**
 * One packet as `korvalith host` prints it, read through the SDK interfaces alone:
 *   {"device","packet":"event"|"object","timestampUs","durationUs","items":[...]}
 * Event items: {"typeId","caption","description","isActive","confidence"}.
 * Object items: {"typeId","trackId","boundingBox":{"x","y","width","height"},"confidence",
 *   "attributes":[{"type":"string"|"number"|...,"name","value","confidence"}, ...]}, attributes
 * in the order the item holds them. Floats are written in their shortest form that reads back
 * as the same float (0.05, not 0.05000000074505806). A packet of another kind gives
 * "packet":"other" and no items. Throws std::invalid_argument for a null packet.
 */
nlohmann::json packetToJson(const std::string& deviceId, const nx::sdk::analytics::IMetadataPacket* packet);

/**
 * The one line of JSON that `korvalith host` prints for a packet: no line break inside, and the
 * bytes of a text that is not UTF-8 replaced, so that every line reads back.
 */
std::string jsonLine(const nlohmann::json& packet);

} // namespace korvalith::tool
