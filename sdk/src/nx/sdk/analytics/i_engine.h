/*
 * Defines how the server drives an engine: it passes in engine info, settings and a handler, then
 * asks for device agents and runs actions. Calls that can fail return a Result, while diagnostic
 * events travel the other way, through the handler.
 */
#pragma once

#include <nx/sdk/i_device_info.h>
#include <nx/sdk/i_settings_response.h>
#include <nx/sdk/i_string.h>
#include <nx/sdk/i_string_map.h>
#include <nx/sdk/result.h>

#include "i_action.h"
#include "i_device_agent.h"
#include "i_engine_info.h"
#include "i_plugin_diagnostic_event.h"

namespace nx::sdk::analytics {

/** The plugin's object that hands out device agents. */
class IEngine: public IRefCountable
{
public:
    static const char* interfaceId() { return "nx::sdk::analytics::IEngine"; }

    // The server's receiver for notices about the engine as a whole; each device agent has a
    // separate handler type.
    class IHandler: public IRefCountable
    {
    public:
        static const char* interfaceId() { return "nx::sdk::analytics::IEngine::IHandler"; }

        virtual void handlePluginDiagnosticEvent(IPluginDiagnosticEvent* event) = 0;
    };

    virtual void setEngineInfo(const IEngineInfo* engineInfo) = 0;

    /** A null map is refused. */
    virtual Result<const ISettingsResponse*> setSettings(const IStringMap* settings) = 0;
    virtual Result<const ISettingsResponse*> pluginSideSettings() const = 0;
    virtual Result<const IString*> manifest() const = 0;
    // The answer is the bool inside the Result, so a device that is not supported differs from a
    // check that failed.
    virtual Result<bool> isCompatible(const IDeviceInfo* deviceInfo) const = 0;

    /** A new agent; its reference passes to the caller. */
    virtual Result<IDeviceAgent*> obtainDeviceAgent(const IDeviceInfo* deviceInfo) = 0;
    // The action's params() may be null, so check it before reading.
    virtual Result<void> executeAction(IAction* action) = 0;
    virtual void setHandler(IHandler* handler) = 0;
};

} // namespace nx::sdk::analytics
