#pragma once

#include "i_metadata_packet.h"
#include "i_object_metadata.h"

namespace nx::sdk::analytics {

class IObjectMetadataPacket: public IMetadataPacket
{
public:
    static const char* interfaceId() { return "nx::sdk::analytics::IObjectMetadataPacket"; }

    virtual int count() const = 0;

    /** A new reference, or null when the index is out of range. */
    virtual const IObjectMetadata* at(int index) const = 0;
};

} // namespace nx::sdk::analytics
