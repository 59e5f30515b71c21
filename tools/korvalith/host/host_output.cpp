#include "host_output.h"

#include <exception>
#include <utility>

namespace korvalith::tool {

HostOutput::HostOutput(PacketSink onPacket, Reporter report):
    m_onPacket(std::move(onPacket)), m_report(std::move(report))
{
}

void HostOutput::packet(const std::string& deviceId, const nx::sdk::analytics::IMetadataPacket& packet) noexcept
{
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
