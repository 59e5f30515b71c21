#pragma once

#include <string>

#include <zmq.hpp>

#include <loop_kit/wake_publisher.h>

#include "camera_ids.h"

namespace nx::vms_server_plugins::analytics::sample {

/**
 * What the device agents of one engine share with it: the ZeroMQ context in which the engine's
 * relay and every agent make their sockets, and the in-process endpoint of that context on which
 * the relay republishes the appliances' messages to the agents, the register of the agents'
 * cameras, from which the relay learns which cameras the engine serves, and the publisher that
 * wakes an agent's loop when its agent goes.
 *
 * The endpoint exists only inside this context, under a name of its own per engine: no other
 * process, and no other engine of this one, can bind it, feed the agents or learn their cameras.
 * Once the engine's relay has closed it, the agents get nothing more. Agents connect at once;
 * ZeroMQ joins them to the relay the moment it binds.
 *
 * One context for all means one I/O thread and one reaper for the engine, however many cameras:
 * an agent costs its own thread and its socket only. The context's threads are started here, at
 * once, because ZeroMQ aborts the process when it cannot get their descriptors later; a socket
 * that cannot get its descriptors is a plain EMFILE error of the agent instead.
 */
class RelayLink
{
public:
    /**
     * Creates the context, starts its threads and names the endpoint; throws std::system_error
     * when it cannot (EMFILE when the process has too few descriptors left for them).
     */
    RelayLink();

    zmq::context_t& context() { return m_context; }

    /** Where the relay publishes and the agents subscribe: "inproc://", unique in the process. */
    const std::string& endpoint() const { return m_endpoint; }

    CameraIds& cameras() { return m_cameras; }

    /** Ends the poll of an agent's loop at its stop request. */
    WakePublisher& wakes() { return m_wakes; }

private:
    zmq::context_t m_context;
    const std::string m_endpoint;
    CameraIds m_cameras;
    WakePublisher m_wakes;
};

} // namespace nx::vms_server_plugins::analytics::sample
