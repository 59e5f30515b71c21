#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The request that a loop stop, as its owner makes it: a flag that the loop looks at, and a wake
 * that ends the loop's wait at once, whether it waits for time to pass (waitUntil()) or for its
 * sockets (a Wake that the loop arranges, see WakePublisher).
 *
 * Any thread may ask for the stop; the loop's own thread waits and arranges its Wake.
 */
class StopSignal
{
public:
    using Clock = std::chrono::steady_clock;

    StopSignal() = default;
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    bool requested() const { return m_requested.load(std::memory_order_acquire); }

    /** Sets the flag and wakes the loop's wait, if it waits; again, it does nothing more. */
    void request() noexcept;

    /** Waits on the steady clock until `until` or the stop request: whether none came. */
    bool waitUntil(Clock::time_point until) const;

    /**
     * While it lives, the stop request also calls `wake`, once and under the signal's lock, so
     * that a wait on sockets ends: the wake must not throw, and must not ask the signal anything.
     * One Wake per signal at a time; a request made before it is seen in the flag alone, which
     * the loop looks at before it waits.
     */
    class Wake
    {
    public:
        Wake(StopSignal& signal, std::function<void()> wake);
        ~Wake();
        Wake(const Wake&) = delete;
        Wake& operator=(const Wake&) = delete;

    private:
        StopSignal& m_signal;
    };

private:
    std::atomic<bool> m_requested{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::function<void()> m_wake; //< Under m_mutex: the living Wake's.
};

} // namespace nx::vms_server_plugins::analytics::sample
