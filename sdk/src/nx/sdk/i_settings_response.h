#pragma once

#include "i_ref_countable.h"
#include "i_string_map.h"

namespace nx::sdk {

/** What a plugin answers to settings: values it changed and errors per setting. */
class ISettingsResponse: public IRefCountable
{
public:
    static const char* interfaceId() { return "nx::sdk::ISettingsResponse"; }

    /** A new reference, or null. */
    virtual IStringMap* values() const = 0;

    /** A new reference, or null. */
    virtual IStringMap* errors() const = 0;
};

} // namespace nx::sdk
