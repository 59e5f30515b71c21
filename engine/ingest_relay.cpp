#include "ingest_relay.h"

#include <chrono>
#include <exception>
#include <thread>

#include <zmq.hpp>

#include <loop_kit/zeromq_failure.h>

#include "relay_endpoints.h"
#include "socket_bindings.h"

namespace nx::vms_server_plugins::analytics::sample {

namespace {

using namespace std::chrono_literals;

/** Bounds how late a stop request or a port change is noticed. */
constexpr auto kPollTimeout = 1000ms;

/**
 * Messages queued for one device agent; beyond it the publisher drops for that agent alone. With
 * as many queued by the agent itself, one camera holds at most 256 of the largest messages.
 */
constexpr int kLoopbackSendHighWaterMark = 128;

/** Messages queued from one appliance connection before ZeroMQ stops reading from it. */
constexpr int kIngestReceiveHighWaterMark = 128;

/** Nothing queued may hold up closing: the sockets go when the engine goes. */
constexpr int kLinger = 0;

/**
 * A frame of a few hundred objects is about 100 KB: this leaves ten times that. A larger one from
 * outside would be held, copied and parsed whole by the relay and an agent: ZeroMQ drops it, and
 * the connection that sent it.
 */
constexpr std::int64_t kMaxIngestMessageBytes = 1024 * 1024;

constexpr const char* kNoPortLabel = " bind skipped: ServicePort 0 names no port";

/**
 * Tells the device agents, however the relay ends, that the engine no longer holds the loopback
 * endpoint: declared right after the loopback socket, it does so before that socket closes.
 */
class HeldEndpointRelease
{
public:
    explicit HeldEndpointRelease(LoopbackLink& link): m_link(link) {}
    ~HeldEndpointRelease() { m_link.setEndpoint(LoopbackLink::Endpoint::notHeld); }
    HeldEndpointRelease(const HeldEndpointRelease&) = delete;
    HeldEndpointRelease& operator=(const HeldEndpointRelease&) = delete;

private:
    LoopbackLink& m_link;
};

} // namespace

IngestRelay::IngestRelay(
    std::atomic<std::int32_t>& servicePort,
    const std::atomic<bool>& stopRequested,
    LoopbackLink& link,
    RelayLog log,
    RelayOptions options)
    :
    m_servicePort(servicePort),
    m_stopRequested(stopRequested),
    m_link(link),
    m_log(std::move(log)),
    m_options(std::move(options))
{
}

void IngestRelay::run() noexcept
{
    try
    {
        m_log.line(" start!!");
        try
        {
            serve();
        }
        catch (const ZeromqFailure& failure)
        {
            // A set-up step that the relay cannot go on without.
            m_log.failure(failure);
        }
    }
    catch (const std::exception& e)
    {
        m_log.exception(" exception", e.what());
    }
    catch (...)
    {
    }

    try
    {
        m_log.line(" terminated!!");
    }
    catch (...)
    {
    }
}

std::int32_t IngestRelay::takeFirstPort()
{
    // One exchange, so that a port which the server stores meanwhile is neither overwritten nor
    // left for a second binding.
    std::int32_t port = 0;
    if (m_servicePort.compare_exchange_strong(port, kDefaultServicePort))
        return kDefaultServicePort;
    return port;
}

void IngestRelay::serve()
{
    // The loopback endpoint first, before the wait: it depends on no setting, and the device agents
    // are connected and subscribed by the time an appliance can send.
    zmq::socket_t loopback = zeromqStep(" socket error",
        [&] { return zmq::socket_t(m_link.context(), zmq::socket_type::pub); });
    const HeldEndpointRelease release(m_link);
    zeromqStep(" socket option error",
        [&]
        {
            loopback.set(zmq::sockopt::linger, kLinger);
            loopback.set(zmq::sockopt::sndhwm, kLoopbackSendHighWaterMark);
        });
    SocketBindings loopbackBindings(loopback, SocketBindings::BindLines::afterFailure, m_log);
    loopbackBindings.bind(m_options.loopbackEndpoint);
    followLoopbackBinding(loopbackBindings);

    std::this_thread::sleep_for(m_options.startDelay);

    std::int32_t boundPort = takeFirstPort();
    zmq::socket_t ingest = zeromqStep(" socket error",
        [&] { return zmq::socket_t(m_link.context(), zmq::socket_type::sub); });
    zeromqStep(" socket option error",
        [&]
        {
            ingest.set(zmq::sockopt::linger, kLinger);
            ingest.set(zmq::sockopt::maxmsgsize, kMaxIngestMessageBytes);
            ingest.set(zmq::sockopt::rcvhwm, kIngestReceiveHighWaterMark);
        });
    SocketBindings ingestBindings(ingest, SocketBindings::BindLines::every, m_log);
    ingestBindings.bind(ingestEndpoint(boundPort));
    zeromqStep(" subscribe error", [&] { ingest.set(zmq::sockopt::subscribe, ""); });

    while (!m_stopRequested)
    {
        forwardOne(ingest, loopback);
        followPortChange(boundPort, ingestBindings);
        ingestBindings.retryDue();
        if (m_link.endpoint() != LoopbackLink::Endpoint::held)
        {
            loopbackBindings.retryDue();
            followLoopbackBinding(loopbackBindings);
        }
    }

    // The sockets close as they go out of scope, the ingest socket first; the context is the
    // engine's, and goes once the agents have gone too.
}

void IngestRelay::followLoopbackBinding(const SocketBindings& loopbackBindings)
{
    m_link.setEndpoint(loopbackBindings.listensOn(m_options.loopbackEndpoint)
        ? LoopbackLink::Endpoint::held
        : LoopbackLink::Endpoint::notHeld);
}

void IngestRelay::forwardOne(zmq::socket_t& ingest, zmq::socket_t& loopback)
{
    try
    {
        zmq::pollitem_t item{ingest.handle(), 0, ZMQ_POLLIN, 0};
        zeromqStep(" poll error", [&] { zmq::poll(&item, 1, kPollTimeout); });
        if ((item.revents & ZMQ_POLLIN) == 0)
            return;

        zmq::message_t message;
        zeromqStep(" recv error", [&] { (void) ingest.recv(message, zmq::recv_flags::none); });

        // An empty result means the queue is full (EAGAIN): the message is dropped, which is
        // what keeps one slow subscriber from stalling all the cameras.
        zeromqStep(" send error", [&] { (void) loopback.send(message, zmq::send_flags::dontwait); });
    }
    catch (const ZeromqFailure& failure)
    {
        // The turn ends; the next one polls again.
        m_log.failure(failure);
    }
}

void IngestRelay::followPortChange(std::int32_t& boundPort, SocketBindings& ingestBindings)
{
    const std::int32_t port = m_servicePort;
    if (port == boundPort)
        return;
    boundPort = port;
    // Only the first binding takes 0 for the default; later, ZeroMQ would pick a port that
    // nobody is told of.
    if (port == 0)
    {
        m_log.line(kNoPortLabel);
        return;
    }
    ingestBindings.bind(ingestEndpoint(port));
}

} // namespace nx::vms_server_plugins::analytics::sample
