/*
 * Records what a subscription loop does to its camera, and lets a test on another thread read it
 * or wait for it. The log lines, the events and the renewal count share one mutex and one
 * condition variable, so a change to one also wakes the waiters for the others, which then check
 * their own condition again. Packets go to a recorder with a lock of its own.
 */
#include "loop_context.h"

#include <algorithm>
#include <utility>

namespace nx::vms_server_plugins::analytics::sample::test {

void LoopContext::pushMetadataPacket(nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket> packet)
{
    packets.add(packet.get());
}

void LoopContext::printLine(std::string_view text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.emplace_back(text);
    m_changed.notify_all();
}

void LoopContext::pushDiagnosticEvent(Level /*level*/, std::string caption, std::string description)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back(caption + ": " + description);
    m_changed.notify_all();
}

std::vector<std::string> LoopContext::events() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

bool LoopContext::waitForEvents(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition is checked before the first wait too, so events that came before the call
    // count. The result is false if the timeout passes first.
    return m_changed.wait_for(lock, timeout, [&] { return m_events.size() >= count; });
}

CameraTracks LoopContext::countingTracks()
{
    // The lambda holds `this`, so this object must outlive whatever calls it. Three draws through
    // one lambda count as two renewals.
    return CameraTracks(kCounterTrack,
        [this, first = true]() mutable
        {
            // The first draw is the tracks' own start, not a renewal.
            if (!std::exchange(first, false))
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_renewals;
                m_changed.notify_all();
            }
            return std::string(kTrackBase);
        });
}

std::vector<std::string> LoopContext::lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

bool LoopContext::waitForLine(const std::string& line, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Matches a whole line, not a part of one.
    return m_changed.wait_for(lock, timeout,
        [&] { return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end(); });
}

bool LoopContext::waitForRenewals(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_renewals >= count; });
}

int LoopContext::renewals() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_renewals;
}

} // namespace nx::vms_server_plugins::analytics::sample::test
