#include "free_ports.h"

#include <zmq.hpp>

namespace korvalith::test {

namespace {

/**
 * Binds the endpoint with a port of the system's choice and gives it back: the endpoint it got. A
 * context of its own, closed before the return, so that the listener is gone by then.
 */
std::string boundThenReleased(const std::string& endpoint)
{
    zmq::context_t context;
    zmq::socket_t socket(context, zmq::socket_type::pub);
    socket.set(zmq::sockopt::linger, 0);
    socket.bind(endpoint);
    std::string bound = socket.get(zmq::sockopt::last_endpoint);
    socket.close();
    context.close();
    return bound;
}

} // namespace

int freeIngestPort()
{
    const std::string bound = boundThenReleased("tcp://*:*");
    return std::stoi(bound.substr(bound.rfind(':') + 1));
}

std::string freeLoopbackEndpoint()
{
    return boundThenReleased("tcp://127.0.0.1:*");
}

} // namespace korvalith::test
