#pragma once

#include <nx/sdk/uuid.h>

#include "i_metadata.h"
#include "rect.h"

namespace nx::sdk::analytics {

class IObjectMetadata: public IMetadata
{
public:
    static const char* interfaceId() { return "nx::sdk::analytics::IObjectMetadata"; }

    /** The identity under which the server groups the boxes of one tracked object. */
    virtual Uuid trackId() const = 0;
    virtual Rect boundingBox() const = 0;
};

} // namespace nx::sdk::analytics
