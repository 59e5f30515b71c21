#pragma once

#include <nx/sdk/i_settings_response.h>
#include <nx/sdk/i_string.h>
#include <nx/sdk/i_string_map.h>
#include <nx/sdk/result.h>

#include "i_metadata_packet.h"
#include "i_metadata_types.h"
#include "i_plugin_diagnostic_event.h"

namespace nx::sdk::analytics {

/** The plugin's object for one camera. */
class IDeviceAgent: public IRefCountable
{
public:
    static const char* interfaceId() { return "nx::sdk::analytics::IDeviceAgent"; }

    /** The server's receiver of what the agent reports. */
    class IHandler: public IRefCountable
    {
    public:
        static const char* interfaceId() { return "nx::sdk::analytics::IDeviceAgent::IHandler"; }

        /** The handler adds a reference of its own if it keeps the packet. */
        virtual void handleMetadata(IMetadataPacket* metadataPacket) = 0;
        virtual void handlePluginDiagnosticEvent(IPluginDiagnosticEvent* event) = 0;
    };

    /** The map holds every setting of the agent's settings model; a null map is refused. */
    virtual Result<const ISettingsResponse*> setSettings(const IStringMap* settings) = 0;
    virtual Result<const ISettingsResponse*> pluginSideSettings() const = 0;
    virtual Result<const IString*> manifest() const = 0;

    /** The agent keeps the handler with a reference of its own. */
    virtual void setHandler(IHandler* handler) = 0;
    virtual Result<void> setNeededMetadataTypes(const IMetadataTypes* neededMetadataTypes) = 0;
};

} // namespace nx::sdk::analytics
