#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "setting_parsers.h"

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The text form of a CURVE key, as the engine's settings hold it and `korvalith keys` prints it:
 * the 32 bytes of a public or secret key in Z85, 40 characters. What the engine and the tool
 * both check before they hand a key to ZeroMQ; any thread may call it.
 */
inline constexpr std::size_t kCurveKeyTextLength = 40;

/** Whether the text is a key: exactly 40 characters, each of Z85's alphabet. */
bool isCurveKeyText(std::string_view text);

/** AllowedApplianceKeys: public keys separated by commas and/or blanks; each entry must be a key. */
ParsedList<std::string> parseCurveKeyList(std::string_view text);

} // namespace nx::vms_server_plugins::analytics::sample
