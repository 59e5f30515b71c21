#include "outside_publisher.h"

#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include <zmq_addon.hpp>

#include <loop_kit/monitor_event.h>
#include <loop_kit/zap_endpoint.h>
#include <loop_kit/zap_reply.h>
#include <protocol/endpoints.h>
#include <protocol/relay_bounds.h>

#include "peer_socket.h"

namespace nx::vms_server_plugins::analytics::sample {

namespace {

/** The outside publisher's own domain, apart from any other ZAP handler of the process. */
constexpr const char* kZapDomain = "loopback-subscribers";

constexpr const char* kMonitorEndpoint = "inproc://loopback-subscribers.monitor";

/** A ZAP request after its envelope: version, request id, domain, address, identity, mechanism. */
constexpr std::size_t kZapRequestFrames = 6;

} // namespace

OutsidePublisher::OutsidePublisher(OutsideBounds bounds):
    m_admission(bounds),
    m_handshakes(m_context, zmq::socket_type::rep),
    m_monitor(m_context, zmq::socket_type::pair),
    m_publisher(m_context, zmq::socket_type::xpub)
{
    m_handshakes.set(zmq::sockopt::linger, relay_bounds::kLinger);
    // The handler listens before the publisher can take a connection.
    m_handshakes.bind(kZapEndpoint);

    m_publisher.set(zmq::sockopt::linger, relay_bounds::kLinger);
    m_publisher.set(zmq::sockopt::zap_domain, kZapDomain);
    m_publisher.set(zmq::sockopt::xpub_manual, 1);
    m_publisher.set(zmq::sockopt::sndhwm, bounds.sendHighWaterMark);
    m_publisher.set(zmq::sockopt::sndbuf, bounds.sendBufferBytes);
    m_publisher.set(zmq::sockopt::rcvbuf, bounds.receiveBufferBytes);
    m_publisher.set(zmq::sockopt::maxmsgsize, bounds.maxInboundFrameBytes);
    m_publisher.set(zmq::sockopt::handshake_ivl, static_cast<int>(bounds.handshakeTimeout.count()));

    if (zmq_socket_monitor(m_publisher.handle(), kMonitorEndpoint, ZMQ_EVENT_ACCEPTED | ZMQ_EVENT_DISCONNECTED) != 0)
        throw zmq::error_t();
    m_monitor.set(zmq::sockopt::linger, relay_bounds::kLinger);
    m_monitor.connect(kMonitorEndpoint);
}

std::array<zmq::pollitem_t, 3> OutsidePublisher::pollItems()
{
    return {{
        {m_handshakes.handle(), 0, ZMQ_POLLIN, 0},
        {m_monitor.handle(), 0, ZMQ_POLLIN, 0},
        {m_publisher.handle(), 0, ZMQ_POLLIN, 0},
    }};
}

void OutsidePublisher::serve(const zmq::pollitem_t* items, Clock::time_point now)
{
    // The monitor first whenever a subscription waits: its connection must be known.
    if ((items[1].revents & ZMQ_POLLIN) != 0 || (items[2].revents & ZMQ_POLLIN) != 0)
        readMonitor();
    if ((items[0].revents & ZMQ_POLLIN) != 0)
        answerHandshakes(now);
    if ((items[2].revents & ZMQ_POLLIN) != 0)
        readSubscriptions();
}

void OutsidePublisher::publish(zmq::message_t& message)
{
    if (m_admission.subscribers() == 0)
        return;
    // The socket takes in first what its I/O thread has told since the last send (a send alone
    // does so at most once a millisecond): how far each subscriber's queue has been sent on, so
    // that a burst reaches a subscriber that reads as long as its queue has room.
    (void) m_publisher.get(zmq::sockopt::events);
    // A subscriber whose queue is full misses this one; the others and the cameras do not wait.
    (void) m_publisher.send(message, zmq::send_flags::dontwait);
}

void OutsidePublisher::answerHandshakes(Clock::time_point now)
{
    for (;;)
    {
        std::vector<zmq::message_t> request;
        if (!zmq::recv_multipart(m_handshakes, std::back_inserter(request), zmq::recv_flags::dontwait))
            return;
        const bool admitted = request.size() >= kZapRequestFrames && m_admission.admit(now);
        const std::string_view requestId = request.size() > 1 ? request[1].to_string_view() : std::string_view();
        sendZapReply(m_handshakes, requestId, admitted, "Too many subscribers");
    }
}

void OutsidePublisher::readMonitor()
{
    for (;;)
    {
        std::vector<zmq::message_t> event;
        if (!zmq::recv_multipart(m_monitor, std::back_inserter(event), zmq::recv_flags::dontwait))
            return;
        const auto told = event.empty() ? std::nullopt : monitorEvent(event[0]);
        if (!told)
            continue;
        if (told->event == ZMQ_EVENT_ACCEPTED)
            m_admission.accepted(static_cast<int>(told->value));
        else if (told->event == ZMQ_EVENT_DISCONNECTED)
            m_admission.closed(static_cast<int>(told->value));
    }
}

void OutsidePublisher::readSubscriptions()
{
    for (;;)
    {
        zmq::message_t message;
        if (!m_publisher.recv(message, zmq::recv_flags::dontwait))
            return;
        // A subscription is its flag byte, 1 or 0, and its topic; a peer may send other frames.
        const std::string_view frame = message.to_string_view();
        if (frame.empty() || (frame[0] != 1 && frame[0] != 0))
            continue;
        // The descriptor of the connection that sent it, from the message's properties.
        const int descriptor = zmq_msg_get(message.handle(), ZMQ_SRCFD);
        const bool subscribe = frame[0] == 1;
        const std::string_view topic = frame.substr(1);
        if (descriptor < 0 || !m_admission.subscription(descriptor, subscribe, topic))
        {
            // ZeroMQ holds every subscription a connection sends until it closes, applied or not:
            // one that goes on sending refused ones is closed, so that it holds no more.
            if (descriptor >= 0 && m_admission.takeFlooding(descriptor))
                (void) peer_socket::shutDown(descriptor, portOf(m_publisher.get(zmq::sockopt::last_endpoint)));
            continue;
        }
        // Applied to the connection of the message just read.
        if (subscribe)
            m_publisher.set(zmq::sockopt::subscribe, topic);
        else
            m_publisher.set(zmq::sockopt::unsubscribe, topic);
    }
}

} // namespace nx::vms_server_plugins::analytics::sample
