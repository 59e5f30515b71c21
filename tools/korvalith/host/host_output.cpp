/*
 * Hands packets, diagnostic events and report lines to the receivers given at construction,
 * holding one mutex for packets and events and another for lines. A sink's exception is caught
 * here, turned into text and sent out through report().
 */
#include "host_output.h"

#include <exception>
#include <utility>

namespace korvalith::tool {

HostOutput::HostOutput(PacketSink onPacket, Reporter report, DiagnosticSink onDiagnostic):
    m_onPacket(std::move(onPacket)), m_report(std::move(report)), m_onDiagnostic(std::move(onDiagnostic))
{
}

void HostOutput::packet(const std::string& deviceId, const nx::sdk::analytics::IMetadataPacket& packet) noexcept
{
    // Filled in the catch blocks and reported after the try block, when the packet lock has been
    // released.
    std::string failure;
    try
    {
        const std::lock_guard<std::mutex> lock(m_packetMutex);
        m_onPacket(deviceId, packet);
    }
    catch (const std::exception& e)
    {
        failure = e.what();
    }
    catch (...)
    {
        failure = "unknown error";
    }
    if (!failure.empty())
        report("cannot show a packet of device " + deviceId + ": " + failure);
}

void HostOutput::diagnostic(
    const DiagnosticSource& source, const nx::sdk::analytics::IPluginDiagnosticEvent* event) noexcept
{
    std::string sender;
    std::string failure;
    try
    {
        sender = source.kind == DiagnosticSource::Kind::device ? "device " + source.id : "the engine";
        if (!event)
            failure = "null";
        else if (!m_onDiagnostic)
        {
            // Without a sink the event becomes one line, such as "diagnostic event of device 7: "
            // and then the three fields. This path takes the report lock but not the packet lock.
            const auto line = diagnosticToJson(source, event);
            report("diagnostic event of " + sender + ": " + line.value("diagnostic", "") + ": "
                + line.value("caption", "") + ": " + line.value("description", ""));
        }
        else
        {
            // Shares the packets' mutex, which is not recursive: a sink must not call packet() or
            // diagnostic() on the same thread.
            const std::lock_guard<std::mutex> lock(m_packetMutex);
            m_onDiagnostic(source, *event);
        }
    }
    catch (const std::exception& e)
    {
        failure = e.what();
    }
    catch (...)
    {
        failure = "unknown error";
    }
    if (!failure.empty())
        report("cannot show a diagnostic event of " + sender + ": " + failure);
}

void HostOutput::report(const std::string& line) noexcept
{
    try
    {
        const std::lock_guard<std::mutex> lock(m_reportMutex);
        m_report(line);
    }
    catch (...)
    {
        // Nowhere left to say it.
    }
}

} // namespace korvalith::tool
