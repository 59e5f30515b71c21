#pragma once

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The caption of a camera's diagnostic event for the packets it lost: the camera's diagnostics
 * send it at most once a minute, and the tool finds it among the events to put the run's loss
 * totals beside it.
 */
inline constexpr const char* kPacketsLostCaption = "Packets lost";

} // namespace nx::vms_server_plugins::analytics::sample
