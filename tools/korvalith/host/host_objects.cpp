/*
 * Passes the plugin's callbacks on to a HostOutput, adding the device or engine id that was fixed
 * at construction. The handlers hold the output by shared pointer, so it outlives the session code
 * for as long as a handler still refers to it. They take no lock themselves, since HostOutput
 * serialises the calls.
 */
#include "host_objects.h"

#include <utility>

#include <nx/sdk/entry_points.h>

namespace korvalith::tool {

using nx::sdk::analytics::IPluginDiagnosticEvent;

DeviceAgentHandler::DeviceAgentHandler(std::string deviceId, std::shared_ptr<HostOutput> output):
    m_deviceId(std::move(deviceId)), m_output(std::move(output))
{
}

nx::sdk::IRefCountable* DeviceAgentHandler::queryInterface(const char* id)
{
    return nx::sdk::queryInterfaceOf<nx::sdk::analytics::IDeviceAgent::IHandler, nx::sdk::IRefCountable>(this, id);
}

void DeviceAgentHandler::handleMetadata(nx::sdk::analytics::IMetadataPacket* metadataPacket)
{
    if (!metadataPacket)
    {
        m_output->report("device " + m_deviceId + " handed over a null packet");
        return;
    }
    // HostOutput::packet() takes a reference, hence the null check above. It is noexcept, so a
    // sink that throws does not unwind into the plugin's code.
    m_output->packet(m_deviceId, *metadataPacket);
}

void DeviceAgentHandler::handlePluginDiagnosticEvent(IPluginDiagnosticEvent* event)
{
    // A null event goes on as it is: HostOutput::diagnostic() tests for it and reports it with the
    // sender's name.
    m_output->diagnostic({DiagnosticSource::Kind::device, m_deviceId}, event);
}

EngineHandler::EngineHandler(std::string engineId, std::shared_ptr<HostOutput> output):
    m_engineId(std::move(engineId)), m_output(std::move(output))
{
}

nx::sdk::IRefCountable* EngineHandler::queryInterface(const char* id)
{
    return nx::sdk::queryInterfaceOf<nx::sdk::analytics::IEngine::IHandler, nx::sdk::IRefCountable>(this, id);
}

void EngineHandler::handlePluginDiagnosticEvent(IPluginDiagnosticEvent* event)
{
    m_output->diagnostic({DiagnosticSource::Kind::engine, m_engineId}, event);
}

nx::sdk::IRefCountable* UtilityProvider::queryInterface(const char* id)
{
    return nx::sdk::queryInterfaceOf<nx::sdk::IUtilityProvider, nx::sdk::IRefCountable>(this, id);
}

const char* UtilityProvider::serverSdkVersion() const
{
    return nx::sdk::kSdkVersion;
}

} // namespace korvalith::tool
