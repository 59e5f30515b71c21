#pragma once

#include <memory>
#include <string>

#include <nx/sdk/analytics/i_device_agent.h>
#include <nx/sdk/analytics/i_engine.h>
#include <nx/sdk/helpers/ref_countable.h>
#include <nx/sdk/i_utility_provider.h>

#include "host_output.h"

// The objects that a plugin host hands to the plugin, as the server does: the receivers of what
// the engine and the device agents report, and the server's utility provider.
namespace korvalith::tool {

class DeviceAgentHandler final: public nx::sdk::RefCountable<nx::sdk::analytics::IDeviceAgent::IHandler>
{
public:
    DeviceAgentHandler(std::string deviceId, std::shared_ptr<HostOutput> output);

    nx::sdk::IRefCountable* queryInterface(const char* id) override;
    void handleMetadata(nx::sdk::analytics::IMetadataPacket* metadataPacket) override;
    void handlePluginDiagnosticEvent(nx::sdk::analytics::IPluginDiagnosticEvent* event) override;

private:
    const std::string m_deviceId;
    const std::shared_ptr<HostOutput> m_output;
};

class EngineHandler final: public nx::sdk::RefCountable<nx::sdk::analytics::IEngine::IHandler>
{
public:
    EngineHandler(std::string engineId, std::shared_ptr<HostOutput> output);

    nx::sdk::IRefCountable* queryInterface(const char* id) override;
    void handlePluginDiagnosticEvent(nx::sdk::analytics::IPluginDiagnosticEvent* event) override;

private:
    const std::string m_engineId;
    const std::shared_ptr<HostOutput> m_output;
};

class UtilityProvider final: public nx::sdk::RefCountable<nx::sdk::IUtilityProvider>
{
public:
    nx::sdk::IRefCountable* queryInterface(const char* id) override;
    const char* serverSdkVersion() const override;
};

} // namespace korvalith::tool
