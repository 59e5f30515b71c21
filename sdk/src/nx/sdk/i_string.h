#pragma once

#include "i_ref_countable.h"

namespace nx::sdk {

class IString: public IRefCountable
{
public:
    static const char* interfaceId() { return "nx::sdk::IString"; }

    /** Never null; valid while the object lives. */
    virtual const char* str() const = 0;
};

} // namespace nx::sdk
