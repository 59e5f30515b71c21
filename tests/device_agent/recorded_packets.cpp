/*
 * Reduces each pushed packet to plain values and keeps these in order of arrival, for a test to
 * read or wait for from another thread.
 */
#include "recorded_packets.h"

#include <nx/sdk/analytics/i_event_metadata_packet.h>
#include <nx/sdk/analytics/i_object_metadata_packet.h>
#include <nx/sdk/ptr.h>

namespace korvalith::test {

using namespace nx::sdk;
using namespace nx::sdk::analytics;

namespace {

PacketSummary summaryOf(const IMetadataPacket* packet)
{
    PacketSummary summary;
    summary.timestampUs = packet->timestampUs();
    // A packet that offers neither interface keeps Kind::other and has only its timestamp filled
    // in.
    if (const auto events = queryInterfacePtr<IEventMetadataPacket>(packet))
    {
        summary.kind = PacketSummary::Kind::event;
        for (int i = 0; i < events->count(); ++i)
            summary.typeIds.push_back(toPtr(events->at(i))->typeId());
    }
    else if (const auto objects = queryInterfacePtr<IObjectMetadataPacket>(packet))
    {
        summary.kind = PacketSummary::Kind::object;
        for (int i = 0; i < objects->count(); ++i)
        {
            // at() hands over a reference, which toPtr takes and releases at the end of the round.
            // One type id and one track id are added per item, so the two lists match by index.
            const auto object = toPtr(objects->at(i));
            summary.typeIds.push_back(object->typeId());
            summary.trackIds.push_back(object->trackId());
        }
    }
    return summary;
}

} // namespace

void RecordedPackets::add(const IMetadataPacket* packet)
{
    // Summed up before the lock is taken, so no call into the packet runs under the mutex.
    PacketSummary summary = summaryOf(packet);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_packets.push_back(std::move(summary));
    m_added.notify_all();
}

std::vector<PacketSummary> RecordedPackets::all() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_packets;
}

bool RecordedPackets::waitForCount(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_added.wait_for(lock, timeout, [&] { return m_packets.size() >= count; });
}

} // namespace korvalith::test
