/*
 * Proves the way through a relay by sending a numbered probe into its ingest side until the same
 * bytes come out at the loopback endpoint. One subscriber and one counter serve all calls on a
 * tap.
 */
#include "loopback_tap.h"


namespace korvalith::test {

namespace {

using namespace std::chrono_literals;

constexpr auto kProbeInterval = 100ms;

} // namespace

LoopbackTap::LoopbackTap(const std::string& loopbackEndpoint)
{
    m_subscriber.set(zmq::sockopt::linger, 0);
    m_subscriber.set(zmq::sockopt::subscribe, "");
    m_subscriber.connect(loopbackEndpoint);
}

bool LoopbackTap::relays(int port, std::chrono::milliseconds timeout)
{
    zmq::socket_t appliance(m_context, zmq::socket_type::pub);
    appliance.set(zmq::sockopt::linger, 0);
    appliance.connect("tcp://127.0.0.1:" + std::to_string(port));
    return relaysFrom(appliance, timeout);
}

bool LoopbackTap::relaysFrom(zmq::socket_t& appliance, std::chrono::milliseconds timeout)
{
    // Unique per call, so that a late copy of an earlier probe proves nothing.
    const std::string probe =
        R"({"src_uuid":"probe","probe":)" + std::to_string(++m_probeCount) + "}";

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline)
    {
        appliance.send(zmq::buffer(probe), zmq::send_flags::none);
        zmq::pollitem_t item{m_subscriber.handle(), 0, ZMQ_POLLIN, 0};
        // Also sets the pace: while nothing arrives, a probe goes out about every 100 ms.
        zmq::poll(&item, 1, kProbeInterval);
        zmq::message_t message;
        // Empties the queue, since older probes or other publishers' messages may stand before
        // this one.
        while (m_subscriber.recv(message, zmq::recv_flags::dontwait))
        {
            if (message.to_string() == probe)
                return true;
        }
    }
    return false;
}

} // namespace korvalith::test
