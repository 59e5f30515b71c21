#pragma once

#include <nx/sdk/analytics/i_device_agent.h>
#include <nx/sdk/helpers/ref_countable.h>

#include <common/delivery_recorder.h>

namespace korvalith::bench {

/**
 * The server's side of the agents' metadata: takes the time first, then finds the marker of the
 * message in the "caption" attribute of the object packet, the last packet that one event message
 * gives, and records it. An object packet without a new marker, other than an event's counter
 * packet, is the one packet of a meta message (whose objects may carry the caption of the event
 * that named their track): it is counted as an unmarked arrival. Shared by all agents; called on their threads.
 */
class MetadataReceiver final: public nx::sdk::RefCountable<nx::sdk::analytics::IDeviceAgent::IHandler>
{
public:
    explicit MetadataReceiver(DeliveryRecorder& recorder): m_recorder(recorder) {}

    nx::sdk::IRefCountable* queryInterface(const char* id) override;
    void handleMetadata(nx::sdk::analytics::IMetadataPacket* metadataPacket) override;
    void handlePluginDiagnosticEvent(nx::sdk::analytics::IPluginDiagnosticEvent*) override {}

private:
    DeliveryRecorder& m_recorder;
};

} // namespace korvalith::bench
