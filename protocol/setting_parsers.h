#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * A check box setting as the server writes it: 1 for the text "true" exactly, 0 for anything else
 * (another letter case, surrounding blanks, "1", and the empty text of a key never sent).
 */
std::int32_t parseFlag(std::string_view text);

/**
 * A whole text as a C integer literal with automatic base: leading white space and a sign allowed;
 * "0x" or "0X" introduces hexadecimal, a leading 0 octal, anything else is decimal. Nothing when
 * the text is empty, holds anything after the number, or leaves the signed 32-bit range.
 */
std::optional<std::int32_t> parseInt32Literal(const std::string& text);

} // namespace nx::vms_server_plugins::analytics::sample
