#pragma once

#include <string_view>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * Follows the loop's name in the line that counts a camera's exception lines left out; then the
 * count. The device agent writes it, and the tool reads it back from the log.
 */
inline constexpr std::string_view kLeftOutExceptionLinesLabel = " exception lines left out: ";

} // namespace nx::vms_server_plugins::analytics::sample
