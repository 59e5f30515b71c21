#pragma once

#include <nx/sdk/i_plugin.h>
#include <nx/sdk/i_string.h>
#include <nx/sdk/result.h>

#include "i_engine.h"

namespace nx::sdk::analytics {

/** An analytics plugin: its manifest and its engines. */
class IPlugin: public nx::sdk::IPlugin
{
public:
    static const char* interfaceId() { return "nx::sdk::analytics::IPlugin"; }

    virtual Result<const IString*> manifest() const = 0;

    /** A new engine; its reference passes to the caller. */
    virtual Result<IEngine*> createEngine() = 0;
};

} // namespace nx::sdk::analytics
