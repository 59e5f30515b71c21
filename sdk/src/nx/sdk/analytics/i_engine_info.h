#pragma once

#include <nx/sdk/i_ref_countable.h>

namespace nx::sdk::analytics {

/** The server's description of one engine. */
class IEngineInfo: public IRefCountable
{
public:
    static const char* interfaceId() { return "nx::sdk::analytics::IEngineInfo"; }

    /** A UUID in braces, 38 characters. */
    virtual const char* id() const = 0;
    virtual const char* name() const = 0;
};

} // namespace nx::sdk::analytics
