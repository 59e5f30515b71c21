#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include <zmq.hpp>

namespace korvalith::tool {

// Publishes messages to an ingest endpoint as an appliance does: it connects, and every message is
// one single-frame ZeroMQ message. Unlike a plain publisher it can wait until the far end has
// subscribed, and it never drops: a slow receiver slows the sends down instead.
class AppliancePublisher
{
public:
    // Throws zmq::error_t for an endpoint that cannot be connected to.
    explicit AppliancePublisher(const std::string& endpoint);

    // True once the far end has subscribed; false if it has not within the timeout.
    bool waitForSubscriber(std::chrono::duration<double> timeout);

    // Blocks while the receiver's queue is full.
    void send(std::string_view message);

private:
    zmq::context_t m_context;
    zmq::socket_t m_socket;
};

} // namespace korvalith::tool
