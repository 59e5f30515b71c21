/*
 * One mutex covers setting the flag, the wait's check of it and the wake callback, so no request
 * slips between a waiter's check and its sleep.
 */
#include "stop_signal.h"

#include <utility>

namespace nx::vms_server_plugins::analytics::sample {

void StopSignal::request() noexcept
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_requested.exchange(true, std::memory_order_acq_rel))
        return;
    m_changed.notify_all();
    if (m_wake)
        m_wake();
}

bool StopSignal::waitUntil(Clock::time_point until) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_until(lock, until, [this] { return requested(); });
    return !requested();
}

StopSignal::Wake::Wake(StopSignal& signal, std::function<void()> wake): m_signal(signal)
{
    const std::lock_guard<std::mutex> lock(m_signal.m_mutex);
    m_signal.m_wake = std::move(wake);
}

StopSignal::Wake::~Wake()
{
    // Blocks while a request is running the wake, so what the callback uses may go once this
    // returns.
    const std::lock_guard<std::mutex> lock(m_signal.m_mutex);
    m_signal.m_wake = nullptr;
}

} // namespace nx::vms_server_plugins::analytics::sample
