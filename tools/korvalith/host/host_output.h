#pragma once

#include <functional>
#include <mutex>
#include <string>

#include <nx/sdk/analytics/i_metadata_packet.h>
#include <nx/sdk/analytics/i_plugin_diagnostic_event.h>

#include <tools/korvalith/common/diagnostic_json.h>

namespace korvalith::tool {

/**
 * Where a plugin host delivers what it sees: the plugin's packets and diagnostic events, and its
 * own diagnostic lines.
 * The plugin calls in from its own threads; each kind is delivered one call at a time, so that
 * the receivers need no lock of their own and lines never interleave.
 */
class HostOutput
{
public:
    /** The packet is valid during the call only; deviceId is the id the agent was created with. */
    using PacketSink =
        std::function<void(const std::string& deviceId, const nx::sdk::analytics::IMetadataPacket& packet)>;
    /** One diagnostic line, without its line break. */
    using Reporter = std::function<void(const std::string& line)>;
    /** The event is valid during the call only. */
    using DiagnosticSink = std::function<void(
        const DiagnosticSource& source, const nx::sdk::analytics::IPluginDiagnosticEvent& event)>;

    /** Without a diagnostic sink, each event is reported as one line. */
    HostOutput(PacketSink onPacket, Reporter report, DiagnosticSink onDiagnostic = {});

    /** Never throws: a failing sink is reported, as the call comes from the plugin's code. */
    void packet(const std::string& deviceId, const nx::sdk::analytics::IMetadataPacket& packet) noexcept;
    void report(const std::string& line) noexcept;
    void diagnostic(const DiagnosticSource& source, const nx::sdk::analytics::IPluginDiagnosticEvent* event) noexcept;

private:
    const PacketSink m_onPacket;
    const Reporter m_report;
    const DiagnosticSink m_onDiagnostic;
    std::mutex m_packetMutex; //< also for the diagnostic events, which go beside the packets
    std::mutex m_reportMutex;
};

} // namespace korvalith::tool
