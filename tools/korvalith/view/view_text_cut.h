#pragma once

#include <cstddef>

#include <nlohmann/json.hpp>

namespace korvalith::tool {

/** The longest text that the view shows and keeps whole. */
inline constexpr std::size_t kMaxShownTextBytes = 2048;

/**
 * Cuts every text in `value` (members' values and array elements, at any depth) that is longer
 * than maxBytes to its first maxBytes (whole UTF-8 characters), followed by " … (N bytes cut)":
 * a page shows a text of a few lines, and a message of megabytes must not swell what the view
 * keeps and sends. Names of members are left as they are.
 */
void cutLongTexts(nlohmann::json& value, std::size_t maxBytes);

} // namespace korvalith::tool
