#include "free_ports.h"

#include <mutex>
#include <set>
#include <stdexcept>

#include <zmq.hpp>

#include <protocol/endpoints.h>

namespace korvalith::test {

namespace {

/** How often the system may give a port that this process has given already before it gives up. */
constexpr int kPicks = 100;

/**
 * Binds a listener on the host at a port of the system's choice and gives it back: the port it
 * got. A context of its own, closed before the return, so that the listener is gone by then.
 */
int boundThenReleased(const std::string& host)
{
    zmq::context_t context;
    zmq::socket_t socket(context, zmq::socket_type::pub);
    socket.set(zmq::sockopt::linger, 0);
    socket.bind("tcp://" + host + ":*");
    const int port = nx::vms_server_plugins::analytics::sample::portOf(socket.get(zmq::sockopt::last_endpoint));
    socket.close();
    context.close();
    return port;
}

/** A port of the system's choice on the host that no earlier call of this process gave. */
int newFreePort(const std::string& host)
{
    static std::mutex mutex;
    static std::set<int> given;
    for (int pick = 0; pick < kPicks; ++pick)
    {
        const int port = boundThenReleased(host);
        const std::lock_guard<std::mutex> lock(mutex);
        if (given.insert(port).second)
            return port;
    }
    throw std::runtime_error("no free TCP port that this process has not given already");
}

} // namespace

int freeTcpPort()
{
    return newFreePort("*");
}

std::string freeLoopbackEndpoint()
{
    return "tcp://127.0.0.1:" + std::to_string(newFreePort("127.0.0.1"));
}

} // namespace korvalith::test
