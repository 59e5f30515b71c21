#pragma once

#include "i_metadata_packet.h"

namespace nx::sdk::analytics {

/** Metadata in a format of the camera's own, streamed to the device agent. */
class ICustomMetadataPacket: public IMetadataPacket
{
public:
    static const char* interfaceId() { return "nx::sdk::analytics::ICustomMetadataPacket"; }

    virtual const char* codec() const = 0;
    virtual const char* data() const = 0;
    virtual int dataSize() const = 0;
};

} // namespace nx::sdk::analytics
