/*
 * Sleeps in short slices up to a steady-clock deadline, so that a stop request cuts the wait
 * short.
 */
#include "retry_pause.h"

#include <algorithm>
#include <thread>

namespace nx::vms_server_plugins::analytics::sample {

namespace {

using namespace std::chrono_literals;

/** How often the pause looks at the stop flag. */
constexpr auto kStopCheckInterval = 50ms;

} // namespace

bool pauseBeforeRetry(const std::atomic<bool>& stopRequested, std::chrono::milliseconds pause)
{
    const auto until = std::chrono::steady_clock::now() + pause;
    // The last slice shrinks to what is left: a pause of 120 ms sleeps about 50, 50 and 20 ms.
    while (!stopRequested && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            kStopCheckInterval, until - std::chrono::steady_clock::now()));
    return !stopRequested;
}

} // namespace nx::vms_server_plugins::analytics::sample
