#pragma once

#include <string>
#include <string_view>

#include <protocol/zeromq_filter.h>

namespace korvalith::tool {

/**
 * Every appliance message starts with these bytes, followed by the camera id and a double quote.
 * Device agents subscribe by this byte prefix, so the start must stay exact.
 */
inline constexpr std::string_view kSourceIdPrefix = nx::vms_server_plugins::analytics::sample::kZeromqFilterStart;

/**
 * The camera id as it appears in messages: the server's id without its surrounding braces.
 * An id without braces is returned as given; the letter case is kept. Throws std::invalid_argument
 * for an id that is empty or that could not stand inside a JSON string unescaped.
 */
std::string cameraIdWithoutBraces(std::string_view id);

/**
 * The subscription prefix a device agent uses for this camera: the agent's own filter of the id.
 * Throws std::invalid_argument as cameraIdWithoutBraces() does.
 */
std::string cameraSubscriptionPrefix(std::string_view id);

/**
 * Replaces the id after kSourceIdPrefix with `idWithoutBraces`, leaving every other byte alone.
 * Returns false, and leaves the message unchanged, when it does not start with the prefix or
 * the id's closing quote is missing.
 */
bool rewriteSourceId(std::string& message, std::string_view idWithoutBraces);

} // namespace korvalith::tool
