#pragma once

#include <cstdint>

#include <nx/sdk/i_string_map.h>
#include <nx/sdk/uuid.h>

namespace nx::sdk::analytics {

/** An action that a user runs on an object, as the engine manifest declares it. */
class IAction: public IRefCountable
{
public:
    static const char* interfaceId() { return "nx::sdk::analytics::IAction"; }

    virtual const char* actionId() const = 0;
    virtual Uuid objectTrackId() const = 0;
    virtual const char* deviceId() const = 0;
    virtual std::int64_t timestampUs() const = 0;

    /** A new reference, or null. */
    virtual const IStringMap* params() const = 0;
};

} // namespace nx::sdk::analytics
