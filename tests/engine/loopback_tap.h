#pragma once

#include <chrono>
#include <string>

#include <zmq.hpp>

namespace korvalith::test {

/** A device agent's view of the loopback endpoint, and an appliance to prove the way there. */
class LoopbackTap
{
public:
    /** Subscribes to everything that the relay publishes at the endpoint. */
    explicit LoopbackTap(const std::string& loopbackEndpoint);

    /**
     * Publishes probe messages to the ingest port, as an appliance does, until one of them comes
     * out of the loopback endpoint unchanged. Several are sent because a new connection loses what
     * is published before it is established.
     */
    bool relays(int port, std::chrono::milliseconds timeout = std::chrono::seconds(3));

    /** The same through the caller's own connected publisher (another address, CURVE). */
    bool relaysFrom(zmq::socket_t& appliance, std::chrono::milliseconds timeout = std::chrono::seconds(3));

private:
    zmq::context_t m_context;
    zmq::socket_t m_subscriber{m_context, zmq::socket_type::sub};
    int m_probeCount = 0;
};

} // namespace korvalith::test
