#pragma once

#include "i_data_packet.h"
#include "i_device_agent.h"

namespace nx::sdk::analytics {

/** A device agent that the server streams the camera's data packets into. */
class IConsumingDeviceAgent: public IDeviceAgent
{
public:
    static const char* interfaceId() { return "nx::sdk::analytics::IConsumingDeviceAgent"; }

    virtual Result<void> pushDataPacket(IDataPacket* dataPacket) = 0;
};

} // namespace nx::sdk::analytics
