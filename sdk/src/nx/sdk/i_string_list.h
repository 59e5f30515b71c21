#pragma once

#include "i_ref_countable.h"

namespace nx::sdk {

class IStringList: public IRefCountable
{
public:
    static const char* interfaceId() { return "nx::sdk::IStringList"; }

    virtual int count() const = 0;

    /** Null when the index is out of range. */
    virtual const char* at(int index) const = 0;
};

} // namespace nx::sdk
