#include "appliance_publisher.h"

#include "curve_keys.h"

namespace korvalith::tool {

namespace {

using Clock = std::chrono::steady_clock;

/** XPUB hands up a subscription as a frame whose first byte is 1 (0 for an unsubscription). */
constexpr unsigned char kSubscribeByte = 1;

} // namespace

AppliancePublisher::AppliancePublisher(const std::string& endpoint, PublisherOptions options):
    // XPUB rather than PUB: the same to its peer, but it tells us when the peer has subscribed.
    m_socket(m_context, zmq::socket_type::xpub),
    m_sendFlags(options.whenFull == WhenFull::Wait ? zmq::send_flags::none : zmq::send_flags::dontwait)
{
    m_socket.set(zmq::sockopt::linger, static_cast<int>(options.linger.count()));
    m_socket.set(zmq::sockopt::sndhwm, options.sendHighWaterMark);
    // At the high-water mark a send waits or fails instead of dropping the message.
    m_socket.set(zmq::sockopt::xpub_nodrop, true);
    if (options.curve)
    {
        const auto keys =
            options.curve->secretKey.empty() ? newCurveKeyPair() : curveKeyPairOf(options.curve->secretKey);
        m_socket.set(zmq::sockopt::curve_serverkey, options.curve->serverKey);
        m_socket.set(zmq::sockopt::curve_publickey, keys.publicKey);
        m_socket.set(zmq::sockopt::curve_secretkey, keys.secretKey);
    }
    m_socket.connect(endpoint);
}

bool AppliancePublisher::waitForSubscriber(std::chrono::duration<double> timeout)
{
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
    for (auto now = Clock::now(); !m_subscribed && now < deadline; now = Clock::now())
    {
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        zmq::pollitem_t item{m_socket.handle(), 0, ZMQ_POLLIN, 0};
        if (zmq::poll(&item, 1, remaining) == 0)
            continue;
        zmq::message_t frame;
        m_subscribed = m_socket.recv(frame, zmq::recv_flags::dontwait) && frame.size() > 0
            && *frame.data<unsigned char>() == kSubscribeByte;
    }
    return m_subscribed;
}

bool AppliancePublisher::send(std::string_view message)
{
    return m_socket.send(zmq::buffer(message.data(), message.size()), m_sendFlags).has_value();
}

} // namespace korvalith::tool
