#include "host_objects.h"

#include <utility>

#include <nx/sdk/entry_points.h>

namespace korvalith::tool {

using nx::sdk::analytics::IPluginDiagnosticEvent;

namespace {

const char* levelName(IPluginDiagnosticEvent::Level level)
{
    switch (level)
    {
        case IPluginDiagnosticEvent::Level::info: return "info";
        case IPluginDiagnosticEvent::Level::warning: return "warning";
        case IPluginDiagnosticEvent::Level::error: return "error";
    }
    return "unknown level";
}

std::string describe(const IPluginDiagnosticEvent* event)
{
    if (!event)
        return "(no event)";
    const auto text = [](const char* s) { return s ? std::string(s) : std::string(); };
    return std::string(levelName(event->level())) + ": " + text(event->caption()) + ": " + text(event->description());
}

} // namespace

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
    m_output->packet(m_deviceId, *metadataPacket);
}

void DeviceAgentHandler::handlePluginDiagnosticEvent(IPluginDiagnosticEvent* event)
{
    m_output->report("diagnostic event of device " + m_deviceId + ": " + describe(event));
}

EngineHandler::EngineHandler(std::shared_ptr<HostOutput> output): m_output(std::move(output))
{
}

nx::sdk::IRefCountable* EngineHandler::queryInterface(const char* id)
{
    return nx::sdk::queryInterfaceOf<nx::sdk::analytics::IEngine::IHandler, nx::sdk::IRefCountable>(this, id);
}

void EngineHandler::handlePluginDiagnosticEvent(IPluginDiagnosticEvent* event)
{
    m_output->report("diagnostic event of the engine: " + describe(event));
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
