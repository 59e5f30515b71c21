/*
 * Extends the common metadata with a caption, a description and whether the event is active at the
 * moment.
 */
#pragma once

#include "i_metadata.h"

namespace nx::sdk::analytics {

class IEventMetadata: public IMetadata
{
public:
    static const char* interfaceId() { return "nx::sdk::analytics::IEventMetadata"; }

    virtual const char* caption() const = 0;
    virtual const char* description() const = 0;
    virtual bool isActive() const = 0;
};

} // namespace nx::sdk::analytics
