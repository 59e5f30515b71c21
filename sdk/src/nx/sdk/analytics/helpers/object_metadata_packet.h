/*
 * Binds the shared packet storage to object items and adds only the interface query, which also
 * answers for the two broader packet interfaces.
 */
#pragma once

#include <nx/sdk/analytics/i_object_metadata_packet.h>

#include "metadata_packet.h"

namespace nx::sdk::analytics {

class ObjectMetadataPacket final: public MetadataPacket<IObjectMetadataPacket, IObjectMetadata>
{
public:
    IRefCountable* queryInterface(const char* id) override
    {
        return queryInterfaceOf<
            IObjectMetadataPacket, IMetadataPacket, IDataPacket, IRefCountable>(this, id);
    }
};

} // namespace nx::sdk::analytics
