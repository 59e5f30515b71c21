#pragma once

#include <nx/sdk/analytics/i_metadata_packet.h>
#include <nx/sdk/ptr.h>

namespace nx::vms_server_plugins::analytics::sample {

/** Where a camera's metadata packets go: to the server, at once and in order. */
class PacketSink
{
public:
    virtual ~PacketSink() = default;

    /** Gives up the caller's reference. */
    virtual void pushMetadataPacket(nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket> packet) = 0;
};

} // namespace nx::vms_server_plugins::analytics::sample
