#include "engine.h"

#include <exception>
#include <set>
#include <string>

#include <device_agent/device_agent.h>
#include <nx/kit/debug.h>
#include <nx/sdk/analytics/helpers/plugin_diagnostic_event.h>
#include <nx/sdk/helpers/settings_response.h>

#include "engine_manifest.h"
#include "relay_endpoints.h"

namespace nx::vms_server_plugins::analytics::sample {

using namespace nx::sdk;
using namespace nx::sdk::analytics;

Engine::Engine(RelayOptions relayOptions):
    nx::sdk::analytics::Engine(/*enableOutput*/ true),
    m_servicePort(kDefaultServicePort),
    m_link(std::make_shared<RelayLink>()),
    m_thread(
        [this, options = std::move(relayOptions)](StopSignal& stop) { threadFuncZeromqLoop(stop, options); })
{
    std::set<std::string> secrets;
    for (const EngineSettingRow& row: kEngineSettingRows)
    {
        if (row.secret)
            secrets.insert(row.key);
    }
    setSecretSettings(std::move(secrets));
}

// m_thread, the last member, is stopped and joined first.
Engine::~Engine() = default;

Result<IDeviceAgent*> Engine::doObtainDeviceAgent(const IDeviceInfo* deviceInfo)
{
    // Whatever stops an agent from being built (its thread cannot start, memory runs out) is the
    // server's error result for this camera, never an exception into the server.
    try
    {
        return makePtr<DeviceAgent>(deviceInfo, m_link).releasePtr();
    }
    catch (const std::exception& e)
    {
        NX_PRINT_WITH_PREFIX(printPrefix()) << "doObtainDeviceAgent: " << e.what();
        return error(ErrorCode::internalError,
            std::string("Unable to create the device agent: ") + e.what());
    }
}

void Engine::printLine(std::string_view text)
{
    NX_PRINT_WITH_PREFIX(printPrefix()) << text;
}

std::string Engine::manifestString() const
{
    return engineManifest().dump();
}

Result<const ISettingsResponse*> Engine::settingsReceived()
{
    auto response = makePtr<SettingsResponse>();
    const EngineSettings settings = EngineSettings::delivered([this](const char* key) { return settingValue(key); });
    m_servicePort = settings.servicePort;
    NX_PRINT_WITH_PREFIX(printPrefix()) << "settingsReceived" << " m_servicePort:" << settings.servicePort;
    followIngestAccess(settings, *response);
    return response.releasePtr();
}

void Engine::followIngestAccess(const EngineSettings& settings, SettingsResponse& response)
{
    const auto outcome = m_ingestAccess.delivered(settings);
    for (const auto& refusal: outcome.refused)
    {
        const std::string text = "The engine setting " + refusal.setting + " was not changed: " + refusal.reason
            + ". The engine keeps the value it had.";
        NX_PRINT_WITH_PREFIX(printPrefix()) << "settingsReceived refused " << refusal.setting << ": " << refusal.reason;
        pushDiagnosticEvent(Level::error, "Engine setting refused", text);
        response.setError(refusal.setting, text); //< The server shows it beside the field.
    }
    if (outcome.curvePublicKey)
    {
        NX_PRINT_WITH_PREFIX(printPrefix()) << "settingsReceived CURVE on, the engine's public key: "
            << *outcome.curvePublicKey;
    }
}

void Engine::pushDiagnosticEvent(Level level, std::string caption, std::string description)
{
    pushPluginDiagnosticEvent(makePtr<PluginDiagnosticEvent>(level, std::move(caption), std::move(description)));
}

void Engine::threadFuncZeromqLoop(StopSignal& stop, const RelayOptions& options)
{
    try
    {
        IngestRelay(m_servicePort, stop, Environment::real(), *m_link, m_ingestAccess, RelayLog(*this), *this,
            options).run();
    }
    catch (...)
    {
        // Only building the relay can get here (out of memory); the thread must not take the
        // server down with it.
    }
}

} // namespace nx::vms_server_plugins::analytics::sample
