/*
 * Stores the diagnostic events that an engine reports through the SDK's handler interface and lets
 * a test read them or wait for them. One mutex guards the list, and each arrival wakes the waiting
 * threads, so events may come from another thread than the test's. Events are never removed, so
 * counts and searches cover everything since construction.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nx/sdk/analytics/i_engine.h>
#include <nx/sdk/helpers/ref_countable.h>

namespace korvalith::test {

/** The server's receiver of the engine's diagnostic events: each as "level|caption|description". */
class EngineEvents: public nx::sdk::RefCountable<nx::sdk::analytics::IEngine::IHandler>
{
public:
    nx::sdk::IRefCountable* queryInterface(const char* id) override
    {
        return nx::sdk::queryInterfaceOf<nx::sdk::analytics::IEngine::IHandler, nx::sdk::IRefCountable>(this, id);
    }

    void handlePluginDiagnosticEvent(nx::sdk::analytics::IPluginDiagnosticEvent* event) override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(std::to_string(static_cast<int>(event->level())) + "|" + event->caption() + "|"
            + event->description());
        // Wakes all waiters, as several may wait for different texts or counts.
        m_changed.notify_all();
    }

    // Returns a copy made under the lock, so the caller can walk it while more events arrive.
    std::vector<std::string> events() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

    /** The first event whose text holds the part, once there is one. */
    std::optional<std::string> waitForEvent(std::string_view part, std::chrono::milliseconds timeout) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        std::optional<std::string> found;
        // The condition is tested before the first wait, so an event that came earlier is found at
        // once. On a timeout the result stays empty.
        m_changed.wait_for(lock, timeout,
            [&]
            {
                for (const std::string& event: m_events)
                {
                    // The assignment yields the optional itself, which now holds a value, so the
                    // cast gives true and ends the wait.
                    if (event.find(part) != std::string::npos)
                        return bool(found = event);
                }
                return false;
            });
        return found;
    }

    bool waitForCount(std::size_t count, std::chrono::milliseconds timeout) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_events.size() >= count; });
    }

private:
    mutable std::mutex m_mutex;
    // Mutable, like the mutex, because the const readers must lock and wait.
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

} // namespace korvalith::test
