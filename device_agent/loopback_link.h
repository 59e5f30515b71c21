#pragma once

#include <atomic>

#include <zmq.hpp>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * What the device agents of one engine share with it: the ZeroMQ context in which the engine's
 * relay and every agent make their sockets, and whether the engine holds the loopback endpoint.
 *
 * One context for all means one I/O thread and one reaper for the engine, however many cameras:
 * an agent costs its own thread and its socket only. The context's threads are started here, at
 * once, because ZeroMQ aborts the process when it cannot get their descriptors later; a socket
 * that cannot get its descriptors is a plain EMFILE error of the agent instead.
 *
 * An agent connects only while the flag says the engine holds the endpoint, so that a process
 * which took the port first learns nothing from the agents and cannot feed them.
 */
class LoopbackLink
{
public:
    enum class Endpoint { held, notHeld };

    /**
     * Creates the context and starts its threads; throws std::system_error when it cannot (EMFILE
     * when the process has too few descriptors left for them).
     */
    explicit LoopbackLink(Endpoint endpoint = Endpoint::notHeld);

    zmq::context_t& context() { return m_context; }

    /** Whether the engine listens on the loopback endpoint; any thread may ask. */
    Endpoint endpoint() const { return m_endpoint.load(std::memory_order_acquire); }

    /** Only for the engine's relay. */
    void setEndpoint(Endpoint endpoint) { m_endpoint.store(endpoint, std::memory_order_release); }

private:
    zmq::context_t m_context;
    std::atomic<Endpoint> m_endpoint;
};

} // namespace nx::vms_server_plugins::analytics::sample
