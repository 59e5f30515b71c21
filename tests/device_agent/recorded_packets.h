#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <nx/sdk/analytics/i_device_agent.h>
#include <nx/sdk/analytics/i_metadata_packet.h>
#include <nx/sdk/helpers/ref_countable.h>
#include <nx/sdk/uuid.h>

namespace korvalith::test {

/** What a test looks at in a pushed packet. */
struct PacketSummary
{
    enum class Kind { event, object, other };

    Kind kind = Kind::other;
    std::int64_t timestampUs = 0;
    std::vector<std::string> typeIds;
    std::vector<nx::sdk::Uuid> trackIds; //< Of object items.
};

/** The packets that reach the server, in order; filled on any thread. */
class RecordedPackets
{
public:
    void add(const nx::sdk::analytics::IMetadataPacket* packet);

    std::vector<PacketSummary> all() const;

    /** Waits until at least this many have come; true if they did within the timeout. */
    bool waitForCount(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_added;
    std::vector<PacketSummary> m_packets;
};

/** The server's handler of one device agent: records what the agent pushes. */
class PacketRecorder: public nx::sdk::RefCountable<nx::sdk::analytics::IDeviceAgent::IHandler>
{
public:
    nx::sdk::IRefCountable* queryInterface(const char* id) override
    {
        return nx::sdk::queryInterfaceOf<nx::sdk::analytics::IDeviceAgent::IHandler,
            nx::sdk::IRefCountable>(this, id);
    }

    void handleMetadata(nx::sdk::analytics::IMetadataPacket* packet) override { packets.add(packet); }
    void handlePluginDiagnosticEvent(nx::sdk::analytics::IPluginDiagnosticEvent*) override {}

    RecordedPackets packets;
};

} // namespace korvalith::test
