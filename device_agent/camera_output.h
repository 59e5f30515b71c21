#pragma once

#include <string_view>

#include <nx/sdk/analytics/i_metadata_packet.h>
#include <nx/sdk/ptr.h>
#include <relay_link/diagnostic_sink.h>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * Where everything of one camera goes: its metadata packets, its log lines and its diagnostic
 * events, to the server at once and in order. The device agent is the product's; a test records.
 *
 * Called on the camera's subscription thread.
 */
class CameraOutput: public DiagnosticSink
{
public:
    /** Gives up the caller's reference. */
    virtual void pushMetadataPacket(nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket> packet) = 0;

    /** A line of the camera, which the output writes with the camera's print prefix. */
    virtual void printLine(std::string_view text) = 0;
};

} // namespace nx::vms_server_plugins::analytics::sample
