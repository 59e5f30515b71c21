#pragma once

#include <string_view>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The name that starts every log line of a camera's subscription loop and of its message
 * handling: that of the agent's thread function, as the readers of the log know it.
 */
inline constexpr std::string_view kLoopLogName = "threadFuncZeromqProcess";

} // namespace nx::vms_server_plugins::analytics::sample
