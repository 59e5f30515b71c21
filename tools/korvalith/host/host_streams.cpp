/*
 * Sends the plugin's packets and diagnostic events to standard output as JSON lines and the host's
 * own text to standard error, each through its own bounded queue. The sinks handed to the host
 * lead back into report(), packet() and diagnostic(). The host's loop calls reportDrops() for news
 * of losses, and finish() closes the packet queue and gives the total.
 */
#include "host_streams.h"

#include <tools/korvalith/common/diagnostic_json.h>
#include <tools/korvalith/common/english_counts.h>
#include <tools/korvalith/common/packet_json.h>

namespace korvalith::tool {

HostStreams::HostStreams(const std::string& name):
    m_prefix(name + ": "),
    m_errors(NonBlockingOutput::Stream::standardError, kReportQueue),
    m_packets(NonBlockingOutput::Stream::standardOutput, kPacketQueue)
{
}

void HostStreams::report(const std::string& text)
{
    m_errors.write(m_prefix + text);
}

void HostStreams::packet(const std::string& deviceId, const nx::sdk::analytics::IMetadataPacket& packet)
{
    // The JSON is made on the calling thread before writeIfRoom() returns, so the lambda may hold
    // references and the packet need not outlive the call.
    m_packets.writeIfRoom([&] { return jsonLine(packetToJson(deviceId, &packet)); });
}

void HostStreams::diagnostic(const DiagnosticSource& source, const nx::sdk::analytics::IPluginDiagnosticEvent& event)
{
    // Goes through the packet queue, so events keep their order among the packets and a dropped
    // event is counted as a packet.
    m_packets.writeIfRoom([&] { return jsonLine(diagnosticToJson(source, &event)); });
}

HostOutput::Reporter HostStreams::reporter()
{
    return [this](const std::string& text) { report(text); };
}

HostOutput::PacketSink HostStreams::packetSink()
{
    // The parameter hides the method of the same name, hence this->packet.
    return [this](const std::string& deviceId, const nx::sdk::analytics::IMetadataPacket& packet)
    { this->packet(deviceId, packet); };
}

HostOutput::DiagnosticSink HostStreams::diagnosticSink()
{
    return [this](const DiagnosticSource& source, const nx::sdk::analytics::IPluginDiagnosticEvent& event)
    { diagnostic(source, event); };
}

void HostStreams::reportDrops()
{
    // Once the reader has gone every packet is dropped; the host quits and says why.
    if (m_packets.readerGone())
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastDropReport < kDropReportInterval)
        return;
    const auto dropped = m_packets.dropped();
    // The time of the last report moves only when a line is written, so a drop after a quiet spell
    // is told at the next call. With 5 reported and 12 dropped by now, the line says 7 since the
    // last report and 12 in all.
    if (dropped == m_reportedDrops)
        return;
    report("standard output is not read: dropped " + counted(dropped - m_reportedDrops, "packet")
        + " since the last report, " + std::to_string(dropped) + " in all");
    m_reportedDrops = dropped;
    m_lastDropReport = now;
}

void HostStreams::finish()
{
    // Closing first makes the count final, since lines given up while closing are added to it. The
    // error stream is still open for the line below.
    m_packets.close();
    // A reader that went away took what it wanted; the rest is no loss worth a line.
    if (const auto dropped = m_packets.dropped(); dropped > 0 && !m_packets.readerGone())
    {
        report("dropped " + counted(dropped, "packet") + " in all: standard output was not read "
            "(the queue holds " + std::to_string(kPacketQueue.lines) + " packets)");
    }
}

} // namespace korvalith::tool
