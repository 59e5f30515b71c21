/*
 * Implements the server-facing calls of an engine, passing settings, device agent creation and
 * actions to virtual methods of the concrete engine and turning exceptions from the latter two
 * into error results. The mutex guards the handler, the held diagnostic events and the print
 * prefix, which can change after construction when the server supplies the engine's info.
 */
#include "engine.h"

#include <exception>
#include <utility>

#include <nx/kit/debug.h>
#include <nx/sdk/helpers/print_prefix.h>
#include <nx/sdk/helpers/settings_and_manifest.h>

namespace nx::sdk::analytics {

namespace {

constexpr const char* kPrefixKind = "engine";

} // namespace

Engine::Engine(bool enableOutput):
    m_enableOutput(enableOutput),
    m_printPrefix(makePrintPrefix(kPrefixKind, nullptr))
{
    NX_PRINT_WITH_PREFIX(printPrefix()) << "Created " << this;
}

Engine::~Engine()
{
    NX_PRINT_WITH_PREFIX(printPrefix()) << "Destroyed " << this;
}

IRefCountable* Engine::queryInterface(const char* id)
{
    return queryInterfaceOf<IEngine, IRefCountable>(this, id);
}

void Engine::setEngineInfo(const IEngineInfo* engineInfo)
{
    // The text is built before locking, so the mutex covers just the move.
    std::string prefix = makePrintPrefix(kPrefixKind, engineInfo ? engineInfo->id() : nullptr);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_printPrefix = std::move(prefix);
}

Result<const ISettingsResponse*> Engine::setSettings(const IStringMap* settings)
{
    // The lambda calls through this, so the concrete engine's settingsReceived() runs.
    return receiveSettings(m_settings, settings,
        {printPrefix(), "Unable to convert the input string map", m_enableOutput},
        [this]() { return settingsReceived(); });
}

Result<const ISettingsResponse*> Engine::pluginSideSettings() const
{
    return nullptr;
}

Result<const IString*> Engine::manifest() const
{
    return manifestResult([this]() { return manifestString(); });
}

Result<bool> Engine::isCompatible(const IDeviceInfo* /*deviceInfo*/) const
{
    return true;
}

Result<IDeviceAgent*> Engine::obtainDeviceAgent(const IDeviceInfo* deviceInfo)
{
    if (!deviceInfo)
        return error(ErrorCode::invalidParams, "No device information");
    try
    {
        return doObtainDeviceAgent(deviceInfo);
    }
    catch (const std::exception& e)
    {
        NX_PRINT_WITH_PREFIX(printPrefix()) << "obtainDeviceAgent: " << e.what();
        return error(ErrorCode::internalError, e.what());
    }
    catch (...)
    {
        // Exceptions not derived from std::exception also end here instead of crossing into the
        // server.
        return error(ErrorCode::internalError, "Unknown failure while creating a device agent");
    }
}

Result<void> Engine::executeAction(IAction* action)
{
    if (!action)
        return error(ErrorCode::invalidParams, "No action");
    try
    {
        return doExecuteAction(action);
    }
    catch (const std::exception& e)
    {
        return error(ErrorCode::internalError, e.what());
    }
}

Result<void> Engine::doExecuteAction(IAction* /*action*/)
{
    // An engine that has actions overrides this; the null check and exception handling stay in
    // executeAction().
    return error(ErrorCode::notImplemented, "The engine declares no actions");
}

void Engine::setHandler(IHandler* handler)
{
    // Outlives the lock below, so the replaced handler is released after the mutex is unlocked.
    Ptr<IHandler> held = shareToPtr(handler);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handler.swap(held);
    m_diagnosticEvents.handlerSet(m_handler);
}

Result<const ISettingsResponse*> Engine::settingsReceived()
{
    return nullptr;
}

std::string Engine::printPrefix() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returned by value: a reference would be read after unlocking, while setEngineInfo() may be
    // replacing the string.
    return m_printPrefix;
}

void Engine::pushPluginDiagnosticEvent(Ptr<IPluginDiagnosticEvent> event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Reads the member directly because printPrefix() would lock the same non-recursive mutex
    // again.
    m_diagnosticEvents.push(m_handler, m_printPrefix, std::move(event));
}

} // namespace nx::sdk::analytics
