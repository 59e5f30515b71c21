#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nx::vms_server_plugins::analytics::sample {

/** The fixed start of every appliance message, up to the camera id. */
constexpr std::string_view kZeromqFilterStart = R"({"src_uuid":")";

/** The filter is kept to this many characters, whatever the device id. */
constexpr std::size_t kZeromqFilterMaxLength = 127;

/**
 * The subscription prefix that selects the messages of one camera: the fixed start, the device id
 * without its first and last character (the braces of the server's form) and a double quote.
 *
 * It is a byte prefix of the message, not JSON: it ends with the quote after the id, so that one
 * id never selects the messages of another that it begins.
 */
std::string makeZeromqFilter(std::string_view deviceId);

/** The camera id that a filter selects: what follows the fixed start, without the closing quote. */
std::string_view zeromqFilterCameraId(std::string_view filter);

} // namespace nx::vms_server_plugins::analytics::sample
