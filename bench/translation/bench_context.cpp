/*
 * Counts metadata packets by kind and log lines, and keeps the text of the last line, in place of
 * sending packets on. The counter's track id and the base UUID are drawn at random for each
 * object, so they differ from run to run.
 */
#include "bench_context.h"

#include <nx/kit/debug.h>
#include <nx/sdk/analytics/i_event_metadata_packet.h>
#include <nx/sdk/analytics/i_object_metadata_packet.h>
#include <nx/sdk/helpers/uuid_helper.h>

namespace korvalith::bench {

namespace {

constexpr std::size_t kTrackCacheCapacity = 16;

} // namespace

BenchContext::BenchContext():
    m_counterTrackId(nx::sdk::UuidHelper::randomUuid()),
    m_trackBaseUuid(nx::sdk::UuidHelper::toStdString(nx::sdk::UuidHelper::randomUuid())),
    m_printPrefix("[korvalith_bench_translation] "),
    m_trackCache(kTrackCacheCapacity)
{
}

// The reference held by the parameter ends with the call, so no packet is kept; one of neither
// kind goes uncounted.
void BenchContext::pushMetadataPacket(nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket> packet)
{
    // Tells the kinds apart by a cast, not by an interface query: the count must cost nothing.
    if (dynamic_cast<nx::sdk::analytics::IEventMetadataPacket*>(packet.get()))
        ++m_eventPackets;
    else if (dynamic_cast<nx::sdk::analytics::IObjectMetadataPacket*>(packet.get()))
        ++m_objectPackets;
}

void BenchContext::printLine(std::string_view text)
{
    ++m_lines;
    m_lastLine.assign(text);
    NX_PRINT_WITH_PREFIX(m_printPrefix) << text;
}

} // namespace korvalith::bench
