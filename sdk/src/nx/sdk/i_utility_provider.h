#pragma once

#include "i_ref_countable.h"

namespace nx::sdk {

/** Services that the server offers to a plugin. */
class IUtilityProvider: public IRefCountable
{
public:
    static const char* interfaceId() { return "nx::sdk::IUtilityProvider"; }

    virtual const char* serverSdkVersion() const = 0;
};

} // namespace nx::sdk
