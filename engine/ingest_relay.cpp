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

/** Messages queued per device agent; beyond it the publisher drops for that agent alone. */
constexpr int kLoopbackSendHighWaterMark = 1000;

/** Nothing queued may hold up closing: the sockets go when the engine goes. */
constexpr int kLinger = 0;

/**
 * Appliance messages are a few kilobytes. A larger one from outside would be held, copied and
 * parsed whole by the relay and an agent: ZeroMQ drops it, and the connection that sent it.
 */
constexpr std::int64_t kMaxIngestMessageBytes = 16 * 1024 * 1024;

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
    RelayLog log)
    :
    m_servicePort(servicePort),
    m_stopRequested(stopRequested),
    m_log(std::move(log))
{
}

void IngestRelay::run() noexcept
{
    try
    {
        m_log.line(" start!!");
        std::this_thread::sleep_for(kStartDelay);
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
    std::int32_t boundPort = takeFirstPort();

    zmq::context_t context = setUp(m_log, " context error", [] { return zmq::context_t(); });

    zmq::socket_t ingest = setUp(m_log, " socket error",
        [&] { return zmq::socket_t(context, zmq::socket_type::sub); });
    setUp(m_log, " socket option error",
        [&]
        {
            ingest.set(zmq::sockopt::linger, kLinger);
            ingest.set(zmq::sockopt::maxmsgsize, kMaxIngestMessageBytes);
        });
    SocketBindings ingestBindings(ingest, SocketBindings::BindLines::every, m_log);
    ingestBindings.bind(ingestEndpoint(boundPort));
    setUp(m_log, " subscribe error", [&] { ingest.set(zmq::sockopt::subscribe, ""); });

    zmq::socket_t loopback = setUp(m_log, " socket error",
        [&] { return zmq::socket_t(context, zmq::socket_type::pub); });
    setUp(m_log, " socket option error",
        [&]
        {
            loopback.set(zmq::sockopt::linger, kLinger);
            loopback.set(zmq::sockopt::sndhwm, kLoopbackSendHighWaterMark);
        });
    SocketBindings loopbackBindings(loopback, SocketBindings::BindLines::afterFailure, m_log);
    loopbackBindings.bind(kLoopbackEndpoint);

    while (!m_stopRequested)
    {
        forwardOne(ingest, loopback);
        followPortChange(boundPort, ingestBindings);
        ingestBindings.retryDue();
        loopbackBindings.retryDue();
    }

    // close() of the context retries its destruction while a signal interrupts it.
    ingest.close();
    loopback.close();
    context.close();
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
    ingestBindings.bind(ingestEndpoint(port));
    boundPort = port;
}

} // namespace nx::vms_server_plugins::analytics::sample
