#pragma once

#include <cstdint>

#include <nx/sdk/i_ref_countable.h>

namespace nx::sdk::analytics {

/** Anything the server streams into a device agent or a device agent hands to the server. */
class IDataPacket: public IRefCountable
{
public:
    static const char* interfaceId() { return "nx::sdk::analytics::IDataPacket"; }

    /** Microseconds since the epoch. */
    virtual std::int64_t timestampUs() const = 0;
};

} // namespace nx::sdk::analytics
