#pragma once

#include <mutex>
#include <set>
#include <string>
#include <utility>

#include <nx/sdk/analytics/i_engine.h>
#include <nx/sdk/helpers/ref_countable.h>
#include <nx/sdk/helpers/settings_store.h>
#include <nx/sdk/ptr.h>
#include <nx/sdk/analytics/helpers/diagnostic_event_push.h>

namespace nx::sdk::analytics {

/**
 * The shared work of an engine: reference counting, settings storage, the manifest, the print
 * prefix, the server's handler and the push of diagnostic events to it. An engine adds its manifest, its device agents and what it
 * does with its settings.
 */
class Engine: public RefCountable<IEngine>
{
public:
    ~Engine() override;

    IRefCountable* queryInterface(const char* id) override;

    /** Rebuilds the print prefix from the engine's id. */
    void setEngineInfo(const IEngineInfo* engineInfo) override;

    /** Merges the settings into the stored ones, logs them and calls settingsReceived(). */
    Result<const ISettingsResponse*> setSettings(const IStringMap* settings) override;

    Result<const ISettingsResponse*> pluginSideSettings() const override;
    Result<const IString*> manifest() const override;
    Result<bool> isCompatible(const IDeviceInfo* deviceInfo) const override;

    /** Never throws into the server: a failure becomes an error result. */
    Result<IDeviceAgent*> obtainDeviceAgent(const IDeviceInfo* deviceInfo) override;

    Result<void> executeAction(IAction* action) override;
    void setHandler(IHandler* handler) override;

protected:
    /** With output on, the base logs every settings map it receives. */
    explicit Engine(bool enableOutput);

    virtual Result<IDeviceAgent*> doObtainDeviceAgent(const IDeviceInfo* deviceInfo) = 0;
    virtual Result<void> doExecuteAction(IAction* action);
    virtual std::string manifestString() const = 0;
    virtual Result<const ISettingsResponse*> settingsReceived();

    /** A copy, so that the server may replace it meanwhile. */
    std::string printPrefix() const;

    /** The stored text, empty for a key never received. */
    std::string settingValue(const std::string& key) const { return m_settings.value(key); }

    /**
     * The settings whose values the "Received settings" line masks; an engine names its secrets
     * in its constructor, before the server can send any. Not virtual, like every helper here
     * that the server never calls.
     */
    void setSecretSettings(std::set<std::string> keys) { m_settings.setSecretKeys(std::move(keys)); }

    /**
     * Hands the event to the server's handler under the engine's lock; before the server's first
     * handler the event is held for it, later without one it is dropped and logged
     * (DiagnosticEventPush). Any thread may push.
     */
    void pushPluginDiagnosticEvent(Ptr<IPluginDiagnosticEvent> event);

private:
    const bool m_enableOutput;
    mutable std::mutex m_mutex;
    std::string m_printPrefix;
    Ptr<IHandler> m_handler;
    DiagnosticEventPush<IHandler> m_diagnosticEvents;
    SettingsStore m_settings;
};

} // namespace nx::sdk::analytics
