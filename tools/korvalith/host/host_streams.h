#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include <nx/sdk/analytics/i_metadata_packet.h>

#include "host_output.h"
#include "line_writer.h"

namespace korvalith::tool {

/**
 * A plugin host's standard output (one JSON line per packet or diagnostic event of the plugin) and
 * standard error (its own lines), each written by a thread of its own: neither the plugin's threads nor the host's
 * commands ever wait for a reader that does not read. Packets that a stuck reader leaves no room
 * for are dropped, and counted on standard error.
 */
class HostStreams
{
public:
    static constexpr LineWriter::Bounds kPacketQueue{8192, 64u << 20};
    static constexpr LineWriter::Bounds kReportQueue{1024, 1u << 20};
    static constexpr auto kDropReportInterval = std::chrono::seconds(1);

    /** Every diagnostic line begins with "NAME: ". */
    explicit HostStreams(const std::string& name);

    /** One line each, so that the lines of the plugin's threads and the host's never mix. */
    void report(const std::string& text);
    void packet(const std::string& deviceId, const nx::sdk::analytics::IMetadataPacket& packet);
    void diagnostic(const DiagnosticSource& source, const nx::sdk::analytics::IPluginDiagnosticEvent& event);

    /** The three as a PluginHost takes them; valid while this object lives. */
    HostOutput::Reporter reporter();
    HostOutput::PacketSink packetSink();
    HostOutput::DiagnosticSink diagnosticSink();

    /**
     * A line when packets were dropped since the last one, at most once each kDropReportInterval;
     * for the host's own loop (not thread-safe).
     */
    void reportDrops();

    /** True once the reader of standard output has gone: the host quits, as on `quit`. */
    bool outputClosed() const { return m_packets.readerGone(); }

    /**
     * Writes out the packets that the reader still takes, and says how many were dropped in all.
     * Packets handed over afterwards are dropped.
     */
    void finish();

private:
    const std::string m_prefix;
    LineWriter m_errors; //< before the packets, so that it goes last
    LineWriter m_packets;
    std::uint64_t m_reportedDrops = 0;
    std::chrono::steady_clock::time_point m_lastDropReport{};
};

} // namespace korvalith::tool
