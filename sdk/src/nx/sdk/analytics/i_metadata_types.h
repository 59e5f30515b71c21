#pragma once

#include <nx/sdk/i_string_list.h>

namespace nx::sdk::analytics {

/** The event and object types for which the server wants metadata. */
class IMetadataTypes: public IRefCountable
{
public:
    static const char* interfaceId() { return "nx::sdk::analytics::IMetadataTypes"; }

    /** New references, never null. */
    virtual const IStringList* eventTypeIds() const = 0;
    virtual const IStringList* objectTypeIds() const = 0;
};

} // namespace nx::sdk::analytics
