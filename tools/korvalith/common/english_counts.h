#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvalith::tool {

/**
 * Counts and amounts as the tool's lines print them, read as English: "1 packet", "2 packets",
 * "14 s", "0.25 s". Plain functions of their arguments; any thread may call them.
 */

/** The count and the noun, plural unless the count is 1; `plural` empty: the noun with an s. */
std::string counted(std::uint64_t count, std::string_view singular, std::string_view plural = {});

/** Seconds with as many decimals as they need, at most three: "14 s", "0.5 s", "1.234 s". */
std::string secondsText(double seconds);

} // namespace korvalith::tool
