/*
 * Adds a duration in microseconds to a timestamped data packet, as the base of the metadata
 * packets.
 */
#pragma once

#include "i_data_packet.h"

namespace nx::sdk::analytics {

class IMetadataPacket: public IDataPacket
{
public:
    static const char* interfaceId() { return "nx::sdk::analytics::IMetadataPacket"; }

    virtual std::int64_t durationUs() const = 0;
};

} // namespace nx::sdk::analytics
