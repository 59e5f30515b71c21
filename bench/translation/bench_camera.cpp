#include "bench_camera.h"

#include <nx/kit/debug.h>
#include <nx/sdk/analytics/i_event_metadata_packet.h>
#include <nx/sdk/analytics/i_object_metadata_packet.h>

#include <translation/camera_readings.h>
#include <translation/message_handling.h>

namespace korvalith::bench {

namespace {

using nx::vms_server_plugins::analytics::sample::CameraReadings;

/** The same for every message: the counter on, metadata on, the unanalysed objects skipped. */
constexpr CameraReadings kReadings = []
{
    CameraReadings readings{1'700'000'000'000'000, {}};
    readings.settings.enableMetadata = true;
    readings.settings.skipNullFaceObject = true;
    readings.settings.skipNullPlateObject = true;
    readings.settings.showCounter = true;
    readings.settings.enableDebugDump = false;
    return readings;
}();

} // namespace

BenchCamera::BenchCamera():
    m_tracks(nx::vms_server_plugins::analytics::sample::CameraTracks::random()),
    m_printPrefix("[korvalith_bench_translation] ")
{
}

void BenchCamera::handle(std::string_view text)
{
    const auto output = nx::vms_server_plugins::analytics::sample::handleMessage(text, kReadings, m_tracks);
    for (const auto& line: output.lines)
        printLine(line.text);
    for (const auto& packet: output.packets)
        pushMetadataPacket(packet.get());
}

// Only looks at the packet, which the caller's output still owns; one that is neither kind goes
// uncounted.
void BenchCamera::pushMetadataPacket(const nx::sdk::analytics::IMetadataPacket* packet)
{
    // Tells the kinds apart by a cast, not by an interface query: the count must cost nothing.
    if (dynamic_cast<const nx::sdk::analytics::IEventMetadataPacket*>(packet))
        ++m_eventPackets;
    else if (dynamic_cast<const nx::sdk::analytics::IObjectMetadataPacket*>(packet))
        ++m_objectPackets;
}

void BenchCamera::printLine(std::string_view text)
{
    ++m_lines;
    // Copied, because the text belongs to the output of handle(), which is gone when lastLine() is
    // read.
    m_lastLine.assign(text);
    NX_PRINT_WITH_PREFIX(m_printPrefix) << text;
}

} // namespace korvalith::bench
