#pragma once

#include <chrono>
#include <cstdint>

namespace korvalith::bench {

using Clock = std::chrono::steady_clock;

/** Monotonic time in nanoseconds: the one clock of senders and receivers of a process. */
inline std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        Clock::now().time_since_epoch()).count();
}

} // namespace korvalith::bench
