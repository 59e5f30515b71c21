#pragma once

#include "i_ref_countable.h"

namespace nx::sdk {

/** Text keys to text values, such as the settings that the server hands over. */
class IStringMap: public IRefCountable
{
public:
    static const char* interfaceId() { return "nx::sdk::IStringMap"; }

    virtual int count() const = 0;

    /** Null when the index is out of range. */
    virtual const char* key(int index) const = 0;
    virtual const char* value(int index) const = 0;

    /** Null when the key is not held. */
    virtual const char* value(const char* key) const = 0;
};

} // namespace nx::sdk
