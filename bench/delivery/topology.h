#pragma once

#include <string>

namespace korvalith::bench {

/**
 * One path from the appliance side to the cameras: the plugin library, or the raw relay of the
 * same shape. Both report each arrival to the same DeliveryRecorder.
 */
class Topology
{
public:
    virtual ~Topology() = default;

    /** Where the appliance side publishes. */
    virtual std::string ingestEndpoint() const = 0;

    /** Adds cameras up to `count`; cameras are never taken away during a run. */
    virtual void setCameraCount(int count) = 0;
};

} // namespace korvalith::bench
