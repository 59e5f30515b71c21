/*
 * Binds the shared packet storage to event items and adds only the interface query, which also
 * answers for the two broader packet interfaces.
 */
#pragma once

#include <nx/sdk/analytics/i_event_metadata_packet.h>

#include "metadata_packet.h"

namespace nx::sdk::analytics {

class EventMetadataPacket final: public MetadataPacket<IEventMetadataPacket, IEventMetadata>
{
public:
    IRefCountable* queryInterface(const char* id) override
    {
        return queryInterfaceOf<
            IEventMetadataPacket, IMetadataPacket, IDataPacket, IRefCountable>(this, id);
    }
};

} // namespace nx::sdk::analytics
