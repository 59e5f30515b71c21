#pragma once

#include <atomic>
#include <cstdint>

#include <nx/sdk/analytics/i_device_agent.h>
#include <nx/sdk/analytics/i_event_metadata_packet.h>
#include <nx/sdk/analytics/i_object_metadata_packet.h>
#include <nx/sdk/helpers/ref_countable.h>
#include <nx/sdk/ptr.h>

namespace korvalith::test {

/**
 * The server's side of one device agent, reduced to counts: how many event and object packets the
 * agent handed over, and how many of them came without a video time. Read from any thread.
 */
class CountingHandler final: public nx::sdk::RefCountable<nx::sdk::analytics::IDeviceAgent::IHandler>
{
public:
    nx::sdk::IRefCountable* queryInterface(const char* id) override
    {
        return nx::sdk::queryInterfaceOf<IHandler, nx::sdk::IRefCountable>(this, id);
    }

    void handleMetadata(nx::sdk::analytics::IMetadataPacket* packet) override
    {
        using namespace nx::sdk::analytics;
        if (packet->timestampUs() <= 0)
            ++m_untimed;
        if (nx::sdk::queryInterfacePtr<IEventMetadataPacket>(packet))
            ++m_events;
        else if (nx::sdk::queryInterfacePtr<IObjectMetadataPacket>(packet))
            ++m_objects;
        else
            ++m_others;
    }

    void handlePluginDiagnosticEvent(nx::sdk::analytics::IPluginDiagnosticEvent*) override
    {
        ++m_others;
    }

    std::int64_t events() const { return m_events; }
    std::int64_t objects() const { return m_objects; }
    std::int64_t others() const { return m_others; }
    std::int64_t untimed() const { return m_untimed; }
    std::int64_t packets() const { return m_events + m_objects + m_others; }

    void reset() { m_events = m_objects = m_others = m_untimed = 0; }

private:
    std::atomic<std::int64_t> m_events{0};
    std::atomic<std::int64_t> m_objects{0};
    std::atomic<std::int64_t> m_others{0};
    std::atomic<std::int64_t> m_untimed{0};
};

} // namespace korvalith::test
