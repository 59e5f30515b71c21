#pragma once

#include <atomic>
#include <chrono>

namespace nx::vms_server_plugins::analytics::sample {

/** How long a loop waits before it tries a failed step again: a lasting fault must not spin. */
constexpr std::chrono::milliseconds kRetryPause{1000};

/**
 * Waits before the next attempt, looking at the stop flag every few milliseconds: whether the loop
 * should try again (false once a stop has been asked for).
 */
bool pauseBeforeRetry(const std::atomic<bool>& stopRequested, std::chrono::milliseconds pause = kRetryPause);

} // namespace nx::vms_server_plugins::analytics::sample
