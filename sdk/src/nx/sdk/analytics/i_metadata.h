#pragma once

#include <nx/sdk/i_attribute.h>
#include <nx/sdk/i_ref_countable.h>

namespace nx::sdk::analytics {

/** What event and object items have in common. */
class IMetadata: public IRefCountable
{
public:
    static const char* interfaceId() { return "nx::sdk::analytics::IMetadata"; }

    virtual const char* typeId() const = 0;
    virtual float confidence() const = 0;
    virtual int attributeCount() const = 0;

    /** A new reference, or null when the index is out of range. */
    virtual const IAttribute* attribute(int index) const = 0;
};

} // namespace nx::sdk::analytics
