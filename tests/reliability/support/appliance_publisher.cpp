#include "appliance_publisher.h"

#include <cstdio>

namespace korvalith::reliability {

AppliancePublisher::AppliancePublisher(int ingestPort, int sendHighWaterMark):
    m_context(1),
    m_socket(m_context, zmq::socket_type::xpub)
{
    m_socket.set(zmq::sockopt::linger, 0);
    m_socket.set(zmq::sockopt::sndhwm, sendHighWaterMark);
    // At the high-water mark send() reports it instead of dropping silently, so that what the
    // caller counts as sent is what ZeroMQ took.
    m_socket.set(zmq::sockopt::xpub_nodrop, 1);
    m_socket.connect("tcp://127.0.0.1:" + std::to_string(ingestPort));
}

bool AppliancePublisher::waitForSubscriber(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!m_subscribed && std::chrono::steady_clock::now() < deadline)
    {
        zmq::pollitem_t item{m_socket.handle(), 0, ZMQ_POLLIN, 0};
        zmq::poll(&item, 1, std::chrono::milliseconds(100));
        zmq::message_t subscription;
        // A subscription message starts with byte 1; the relay subscribes to everything.
        while (m_socket.recv(subscription, zmq::recv_flags::dontwait))
        {
            if (subscription.size() > 0 && subscription.data<char>()[0] == 1)
                m_subscribed = true;
        }
    }
    return m_subscribed;
}

bool AppliancePublisher::send(std::string_view message)
{
    return m_socket.send(zmq::buffer(message), zmq::send_flags::dontwait).has_value();
}

std::string srcUuidOfCamera(int camera)
{
    char text[37];
    std::snprintf(text, sizeof(text), "5A0E1C2D-3B4F-4A6B-8C7D-%012X", camera);
    return text;
}

std::string deviceIdOfCamera(int camera)
{
    return "{" + srcUuidOfCamera(camera) + "}";
}

} // namespace korvalith::reliability
