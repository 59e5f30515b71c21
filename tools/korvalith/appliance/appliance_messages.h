#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvalith::tool {

// Appliance messages as they come off the wire. The server names a camera "{" + a UUID + "}"; the
// appliance writes the same id without the braces in src_uuid, the first member of every message,
// which is what a device agent's subscription selects by.

/** The camera's id as its messages carry it: without the braces of the server's form. */
std::string sourceIdOf(std::string_view deviceId);

/**
 * A message for this camera: src_uuid first, byte for byte as an appliance writes it, then the
 * given members (JSON text without the enclosing braces; none when empty).
 */
std::string messageTo(std::string_view deviceId, std::string_view members);

/**
 * A meta message for this camera of exactly this many bytes, padded in a member of its own, with one
 * car: one object packet. The size must leave room for the message around the padding.
 */
std::string paddedMetaMessage(std::string_view deviceId, std::size_t size);

/** The bytes by which a device agent of this camera selects its messages. */
std::string subscriptionPrefix(std::string_view deviceId);

} // namespace korvalith::tool
