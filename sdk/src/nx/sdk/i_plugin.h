#pragma once

#include "i_ref_countable.h"
#include "i_utility_provider.h"

namespace nx::sdk {

/** What every plugin library hands to the server from its entry point. */
class IPlugin: public IRefCountable
{
public:
    static const char* interfaceId() { return "nx::sdk::IPlugin"; }

    /** The plugin keeps the provider with a reference of its own. */
    virtual void setUtilityProvider(IUtilityProvider* utilityProvider) = 0;
};

} // namespace nx::sdk
