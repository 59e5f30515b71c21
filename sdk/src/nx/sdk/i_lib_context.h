#pragma once

#include "i_ref_countable.h"

namespace nx::sdk {

/** Process-wide facts of one plugin library, set by the server that loads it. */
class ILibContext
{
public:
    virtual ~ILibContext() = default;

    /** "unnamed_lib_context" until the server names the library. */
    virtual const char* name() const = 0;
    virtual void setName(const char* name) = 0;

    /** Null when nobody observes the library's objects. */
    virtual IRefCountableRegistry* refCountableRegistry() const = 0;
    virtual void setRefCountableRegistry(IRefCountableRegistry* registry) = 0;
};

} // namespace nx::sdk
