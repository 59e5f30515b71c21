#pragma once

#include "i_ref_countable.h"

namespace nx::sdk {

/** The server's description of one camera. */
class IDeviceInfo: public IRefCountable
{
public:
    static const char* interfaceId() { return "nx::sdk::IDeviceInfo"; }

    /** The camera's id: a UUID in braces, 38 characters. */
    virtual const char* id() const = 0;
    virtual const char* vendor() const = 0;
    virtual const char* model() const = 0;
    virtual const char* firmware() const = 0;
    virtual const char* name() const = 0;
    virtual const char* url() const = 0;
    virtual int channelNumber() const = 0;
};

} // namespace nx::sdk
