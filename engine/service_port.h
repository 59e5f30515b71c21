#pragma once

#include <cstdint>
#include <string_view>

#include <protocol/setting_keys.h>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The leading decimal integer of a ServicePort setting, read like C's atoi: leading white space
 * skipped, an optional sign, then the digits up to the first non-digit; 0 when there are none.
 *
 * Unlike atoi it is defined for every text: a number beyond the 32-bit range saturates to the
 * nearest end of it. No port range is applied: 0, negative and too large ports are the relay's
 * business.
 */
std::int32_t parseServicePort(std::string_view text);

} // namespace nx::vms_server_plugins::analytics::sample
