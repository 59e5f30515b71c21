#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include <tools/korvalith/appliance/appliance_messages.h>

namespace korvalith::test {

// Appliance messages for one camera, as they come off the wire (tool::messageTo: src_uuid first).
// Each builder says what packets its message gives an agent of that camera once the camera's
// video has started.

/** The two cameras of the sample traffic. */
inline const std::string kCameraA = "{6A5B4C3D-2E1F-4A0B-9C8D-7E6F5A4B3C2D}";
inline const std::string kCameraB = "{1F2E3D4C-5B6A-4978-8695-A4B3C2D1E0F9}";

/** The id that the server gives a camera of the tests: "{" + a UUID of 36 characters + "}". */
std::string deviceIdOfCamera(int camera);

/** A message for this camera with the given members in their order. */
std::string messageFor(std::string_view deviceId, const nlohmann::ordered_json& members);

/** One analysed frame with one person of this track: one object packet. */
std::string metaMessage(std::string_view deviceId, int trackId = 12);

/**
 * One analysed frame with two objects, a person of this track and a car of the next: one object
 * packet. For the load of the stress test and the soak.
 */
std::string twoObjectMetaMessage(std::string_view deviceId, int trackId);

/**
 * An intrusion by one person of this track, with a counter value: one event packet, then one
 * object packet; with showCounter, a counter object packet before them.
 */
std::string eventMessage(std::string_view deviceId, int trackId = 12);

/** The members of both: the packets of eventMessage(), then the object packet of metaMessage(). */
std::string eventAndMetaMessage(std::string_view deviceId, int trackId = 12);

/**
 * An "Alarm In" event with this caption, naming one object (a man over the whole frame), without a
 * counter: one event packet and one object packet, whatever showCounter says.
 */
std::string captionedEventMessage(std::string_view deviceId, const std::string& caption);

/** A meta message of exactly this many bytes, padded in a member of its own, with one car: one object packet. */
using tool::paddedMetaMessage;

/** A valid message of neither kind: parsed, then dropped without a packet. */
std::string neutralMessage(std::string_view deviceId);

/** The start of a message alone, cut off after the camera id: no JSON, no packet, one exception line. */
std::string truncatedMessage(std::string_view deviceId);

} // namespace korvalith::test
