#pragma once

#include <nx/sdk/i_ref_countable.h>

namespace nx::sdk::analytics {

/** A notice from the plugin that the server shows to its users. */
class IPluginDiagnosticEvent: public IRefCountable
{
public:
    static const char* interfaceId() { return "nx::sdk::analytics::IPluginDiagnosticEvent"; }

    enum class Level: int { info, warning, error };

    virtual Level level() const = 0;
    virtual const char* caption() const = 0;
    virtual const char* description() const = 0;
};

} // namespace nx::sdk::analytics
