#pragma once

#include "i_event_metadata.h"
#include "i_metadata_packet.h"

namespace nx::sdk::analytics {

class IEventMetadataPacket: public IMetadataPacket
{
public:
    static const char* interfaceId() { return "nx::sdk::analytics::IEventMetadataPacket"; }

    virtual int count() const = 0;

    /** A new reference, or null when the index is out of range. */
    virtual const IEventMetadata* at(int index) const = 0;
};

} // namespace nx::sdk::analytics
