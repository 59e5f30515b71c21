#pragma once

#include <string>

#include <tools/korvalith/appliance/appliance_messages.h>

namespace korvalith::reliability {

using tool::paddedMetaMessage;

// Appliance messages for one camera (its device id, in braces). Each well-formed one gives a known
// number of packets with the construction settings:

/** A meta message with two tracked objects: one object packet. */
std::string metaMessage(const std::string& deviceId, int trackId);

/** An intrusion event with one object: one event packet, then one object packet. */
std::string eventMessage(const std::string& deviceId, int trackId);

/** The id that the server gives a camera of the tests: "{" + a UUID of 36 characters + "}". */
std::string deviceIdOfCamera(int camera);

} // namespace korvalith::reliability
