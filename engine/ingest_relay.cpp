#include "ingest_relay.h"

#include <chrono>
#include <exception>
#include <thread>

#include <zmq.hpp>

#include "relay_endpoints.h"
#include "socket_bindings.h"

namespace nx::vms_server_plugins::analytics::sample {

namespace {

using namespace std::chrono_literals;

/** Gives the server time to deliver the engine settings that decide the first binding. */
constexpr auto kStartDelay = 5s;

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

/** Ends the relay after a failure of a set-up step has been logged. */
struct SetUpFailed {};

/** Runs a set-up step that the relay cannot go on without; a ZeroMQ failure is logged. */
template<typename Step>
auto setUp(const RelayLog& log, std::string_view label, Step&& step)
{
    try
    {
        return step();
    }
    catch (const zmq::error_t& e)
    {
        log.error(label, {}, e);
        throw SetUpFailed();
    }
}

} // namespace

IngestRelay::IngestRelay(
    std::atomic<std::int32_t>& servicePort,
    const std::atomic<bool>& stopRequested,
    LoopbackLink& link,
    RelayLog log)
    :
    m_servicePort(servicePort),
    m_stopRequested(stopRequested),
    m_link(link),
    m_log(std::move(log))
{
}

void IngestRelay::run() noexcept
{
    try
    {
        m_log.line(" start!!");
        serve();
    }
    catch (const SetUpFailed&)
    {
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
    zmq::socket_t loopback = setUp(m_log, " socket error",
        [&] { return zmq::socket_t(m_link.context(), zmq::socket_type::pub); });
    setUp(m_log, " socket option error",
        [&]
        {
            loopback.set(zmq::sockopt::linger, kLinger);
            loopback.set(zmq::sockopt::sndhwm, kLoopbackSendHighWaterMark);
        });
    SocketBindings loopbackBindings(loopback, SocketBindings::BindLines::afterFailure, m_log);
    loopbackBindings.bind(kLoopbackEndpoint);
    followLoopbackBinding(loopbackBindings);

    std::this_thread::sleep_for(kStartDelay);

    std::int32_t boundPort = takeFirstPort();
    zmq::socket_t ingest = setUp(m_log, " socket error",
        [&] { return zmq::socket_t(m_link.context(), zmq::socket_type::sub); });
    setUp(m_log, " socket option error",
        [&]
        {
            ingest.set(zmq::sockopt::linger, kLinger);
            ingest.set(zmq::sockopt::maxmsgsize, kMaxIngestMessageBytes);
            ingest.set(zmq::sockopt::rcvhwm, kIngestReceiveHighWaterMark);
        });
    SocketBindings ingestBindings(ingest, SocketBindings::BindLines::every, m_log);
    ingestBindings.bind(ingestEndpoint(boundPort));
    setUp(m_log, " subscribe error", [&] { ingest.set(zmq::sockopt::subscribe, ""); });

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

    // The context is the engine's: it goes once the agents have gone too.
    m_link.setEndpoint(LoopbackLink::Endpoint::notHeld);
    ingest.close();
    loopback.close();
}

void IngestRelay::followLoopbackBinding(const SocketBindings& loopbackBindings)
{
    m_link.setEndpoint(loopbackBindings.listensOn(kLoopbackEndpoint)
        ? LoopbackLink::Endpoint::held
        : LoopbackLink::Endpoint::notHeld);
}

void IngestRelay::forwardOne(zmq::socket_t& ingest, zmq::socket_t& loopback)
{
    zmq::pollitem_t item{ingest.handle(), 0, ZMQ_POLLIN, 0};
    try
    {
        zmq::poll(&item, 1, kPollTimeout);
    }
    catch (const zmq::error_t& e)
    {
        m_log.error(" poll error", {}, e);
        return;
    }
    if ((item.revents & ZMQ_POLLIN) == 0)
        return;

    zmq::message_t message;
    try
    {
        (void) ingest.recv(message, zmq::recv_flags::none);
    }
    catch (const zmq::error_t& e)
    {
        m_log.error(" recv error", {}, e);
        return;
    }

    try
    {
        // An empty result means the queue is full (EAGAIN): the message is dropped, which is
        // what keeps one slow subscriber from stalling all the cameras.
        (void) loopback.send(message, zmq::send_flags::dontwait);
    }
    catch (const zmq::error_t& e)
    {
        m_log.error(" send error", {}, e);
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
