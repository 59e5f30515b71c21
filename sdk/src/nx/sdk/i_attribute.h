/*
 * Presents one named attribute across the library boundary: the value is text whatever the type,
 * and type() says what that text stands for.
 */
#pragma once

#include "i_ref_countable.h"

namespace nx::sdk {

class IAttribute: public IRefCountable
{
public:
    static const char* interfaceId() { return "nx::sdk::IAttribute"; }

    enum class Type: int
    {
        undefined = 0,
        number = 1,
        boolean = 2,
        string = 3,
    };

    virtual Type type() const = 0;
    virtual const char* name() const = 0;
    virtual const char* value() const = 0;
    virtual float confidence() const = 0;
};

} // namespace nx::sdk
