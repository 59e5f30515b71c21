#pragma once

#include <cstddef>

#include <string>

namespace korvalith::reliability {

// Appliance messages as they come off the wire, for one camera (src_uuid without braces).
// Each well-formed one gives a known number of packets with the construction settings:

/** A meta message with two tracked objects: one object packet. */
std::string metaMessage(const std::string& srcUuid, int trackId);

/** A meta message of exactly this many bytes (padded in a field of its own): one object packet. */
std::string paddedMetaMessage(const std::string& srcUuid, std::size_t size);

/** An intrusion event with one object: one event packet, then one object packet. */
std::string eventMessage(const std::string& srcUuid, int trackId);

} // namespace korvalith::reliability
