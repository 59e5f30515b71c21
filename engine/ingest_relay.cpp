#include "ingest_relay.h"

#include <chrono>
#include <exception>
#include <iterator>

#include <zmq.hpp>

#include <loop_kit/wake_publisher.h>
#include <loop_kit/zeromq_failure.h>
#include <protocol/log_labels.h>
#include <protocol/relay_bounds.h>
#include <protocol/zeromq_filter.h>

#include "relay_endpoints.h"
#include "serve_cadence.h"
#include "socket_bindings.h"

namespace nx::vms_server_plugins::analytics::sample {

namespace {

using namespace relay_bounds;

/** How long the relay waits before it tries a failed step again: a lasting fault must not spin. */
constexpr std::chrono::milliseconds kRetryPause{1000};

/** How often that line comes at most. */
constexpr auto kOtherCamerasLineInterval = std::chrono::minutes(1);

constexpr const char* kOutsideOnlyLabel =
    " the cameras are served in-process; only outside subscribers wait for ";

constexpr const char* kAccessChangedLabel =
    " ingest access changed: the ingest port is bound again, its appliances reconnect";

constexpr const char* kQueueDropsLabel = " messages dropped, camera queue full: ";
constexpr const char* kOutsideRefusedLabel = " outside subscribers refused: ";

/** The camera id of a message that a camera takes: what follows the fixed start, up to its quote. */
std::string_view cameraIdOf(std::string_view message)
{
    if (message.substr(0, kZeromqFilterStart.size()) != kZeromqFilterStart)
        return {};
    const std::string_view id = message.substr(kZeromqFilterStart.size());
    return id.substr(0, id.find('"'));
}

} // namespace

IngestRelay::IngestRelay(
    std::atomic<std::int32_t>& servicePort,
    StopSignal& stop,
    Environment& environment,
    RelayLink& link,
    const IngestAccessSettings& access,
    RelayLog log,
    DiagnosticSink& diagnostics,
    RelayOptions options)
    :
    m_servicePort(servicePort),
    m_stop(stop),
    m_environment(environment),
    m_link(link),
    m_access(access),
    m_log(std::move(log)),
    m_options(std::move(options)),
    m_diagnosticSink(diagnostics),
    m_diagnostics(diagnostics),
    // Different from the register's first version, so that the first message reads the ids.
    m_camerasVersion(link.cameras().version() - 1),
    m_nextOtherCamerasLine(environment.now() + kOtherCamerasLineInterval)
{
}

void IngestRelay::run() noexcept
{
    try
    {
        m_log.line(" start!!");
        serve();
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
        logOtherCameras(); //< What the last minute counted.
        logQueueDrops();
        m_diagnostics.sendQueueDropsLeft(m_environment.now());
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

template<typename Step>
auto IngestRelay::untilDone(Step&& step) -> std::optional<decltype(step())>
{
    for (;;)
    {
        try
        {
            auto result = step();
            if (const auto over = m_setUpFailures.succeeded())
                m_log.line(*over);
            return result;
        }
        catch (const ZeromqFailure& failure)
        {
            if (const auto told = m_setUpFailures.failed(failure))
                m_log.line(*told);
        }
        if (!pauseBeforeRetry())
            return std::nullopt;
    }
}

bool IngestRelay::pauseBeforeRetry()
{
    return m_environment.pause(m_environment.now() + kRetryPause, m_stop);
}

zmq::socket_t IngestRelay::wakeSubscriber(const std::string& topic)
{
    zmq::socket_t socket = zeromqStep(" socket error",
        [&] { return zmq::socket_t(m_link.context(), zmq::socket_type::sub); });
    zeromqStep(" socket option error", [&] { socket.set(zmq::sockopt::linger, kLinger); });
    zeromqStep(" connect error", [&] { socket.connect(m_link.wakes().endpoint()); });
    zeromqStep(" subscribe error", [&] { socket.set(zmq::sockopt::subscribe, topic); });
    return socket;
}

zmq::socket_t IngestRelay::publisher()
{
    zmq::socket_t socket = zeromqStep(" socket error",
        [&] { return zmq::socket_t(m_link.context(), zmq::socket_type::pub); });
    zeromqStep(" socket option error",
        [&]
        {
            socket.set(zmq::sockopt::linger, kLinger);
            socket.set(zmq::sockopt::sndhwm, kPublisherSendHighWaterMark);
            // A camera whose queue is full refuses the send (EAGAIN), so that its drop is counted.
            socket.set(zmq::sockopt::xpub_nodrop, 1);
        });
    return socket;
}

zmq::socket_t IngestRelay::ingestSubscriber()
{
    zmq::socket_t socket = zeromqStep(" socket error",
        [&] { return zmq::socket_t(m_link.context(), zmq::socket_type::sub); });
    zeromqStep(" socket option error",
        [&]
        {
            socket.set(zmq::sockopt::linger, kLinger);
            socket.set(zmq::sockopt::maxmsgsize, kMaxIngestMessageBytes);
            socket.set(zmq::sockopt::rcvhwm, kIngestReceiveHighWaterMark);
        });
    return socket;
}

void IngestRelay::serve()
{
    // Both publishing endpoints first, before the wait: they depend on no setting, and the device
    // agents are subscribed by the time an appliance can send.
    auto publisher = untilDone([&] { return this->publisher(); });
    if (!publisher)
        return;
    const auto bindInProcess = [&]
    {
        zeromqStep(" bind error", [&] { publisher->bind(m_link.endpoint()); });
        return true;
    };
    if (!untilDone(bindInProcess))
        return;
    auto outside = untilDone([] { return zeromqStep(" socket error", [] { return OutsidePublisher(); }); });
    if (!outside)
        return;
    const auto now = [this] { return m_environment.now(); };
    SocketBindings loopbackBindings(outside->socket(), SocketBindings::BindLines::afterFailure, m_log,
        {[&](const std::string& endpoint, const ZeromqFailure& failure)
            { m_diagnostics.loopbackUnbound(endpoint, failure.reason(), now()); },
            {}});
    loopbackBindings.bind(m_options.loopbackEndpoint);
    if (!loopbackBindings.listensOn(m_options.loopbackEndpoint))
        m_log.line(kOutsideOnlyLabel, m_options.loopbackEndpoint);

    if (!m_environment.pause(now() + m_options.startDelay, m_stop))
        return;

    std::int32_t boundPort = takeFirstPort();
    // The ZAP handler before the ingest socket: no peer is ever accepted unjudged.
    auto guard = untilDone(
        [&] { return IngestGuard(m_link.context(), m_access, m_options.ingestBounds, m_diagnosticSink, m_log); });
    if (!guard)
        return;
    auto ingest = untilDone(
        [&]
        {
            zmq::socket_t socket = ingestSubscriber();
            guard->guard(socket);
            return socket;
        });
    if (!ingest)
        return;
    SocketBindings ingestBindings(*ingest, SocketBindings::BindLines::every, m_log,
        {[&](const std::string& endpoint, const ZeromqFailure& failure)
            { m_diagnostics.ingestUnbound(endpoint, failure.reason(), now()); },
            [&](const std::string& endpoint) { m_diagnostics.ingestBound(endpoint, now()); }});
    ingestBindings.bind(ingestEndpoint(boundPort));
    const auto subscribeToAll = [&]
    {
        zeromqStep(" subscribe error", [&] { ingest->set(zmq::sockopt::subscribe, ""); });
        return true;
    };
    if (!untilDone(subscribeToAll))
        return;

    // The poll hears the stop through a socket of its own; a stop asked for before the wake is
    // arranged is seen in the flag, which each turn looks at before it polls.
    WakePublisher& wakes = m_link.wakes();
    const std::string wakeTopic = wakes.newTopic();
    auto wakeSocket = untilDone([&] { return wakeSubscriber(wakeTopic); });
    if (!wakeSocket)
        return;
    const StopSignal::Wake wake(m_stop, [&wakes, &wakeTopic] { wakes.wake(wakeTopic); });

    bool busy = false; //< the turn before forwarded a message
    ServeCadence cadence;
    while (!m_stop.requested())
    {
        busy = forwardOne(*ingest, *publisher, SideSockets{*wakeSocket, *guard, *outside, wakes},
            cadence.due(busy, now()), cadence.nextDue());
        followAccessChange(*ingest, *guard, ingestBindings);
        followPortChange(boundPort, ingestBindings);
        ingestBindings.retryDue();
        loopbackBindings.retryDue();
        reportDue(now(), *outside);
        guard->reportDue(now());
    }

    // The sockets close as they go out of scope, the ingest socket first; the context is the
    // engine's, and goes once the agents have gone too.
}

bool IngestRelay::forwardOne(zmq::socket_t& ingest, zmq::socket_t& publisher, const SideSockets& sides,
    bool sidesDue, std::chrono::steady_clock::time_point nextDue)
{
    try
    {
        // The ingest socket at every turn, the others as the cadence has them; while they are not
        // due, the turn waits on the ingest socket alone.
        zmq::message_t message;
        const bool received = sidesDue
            ? serveSides(ingest, publisher, sides, message)
            : zeromqStep(" recv error", [&] { return m_environment.receive(ingest, message, nextDue); });
        if (!received)
            return false;

        // Before the send, which empties the message: the check, and the outside subscribers' copy,
        // which shares its bytes.
        checkCamera(message.to_string_view());
        zmq::message_t outsideCopy;
        zeromqStep(" send error", [&] { outsideCopy.copy(message); });

        // An empty result means the queue of the camera that the message is for is full (EAGAIN),
        // and the message is left as it was: it is dropped for that camera alone and counted, which
        // keeps one slow camera from stalling the others.
        const bool sent = zeromqStep(" send error",
            [&] { return publisher.send(message, zmq::send_flags::dontwait).has_value(); });
        if (!sent)
            m_diagnostics.queueFull(cameraIdOf(message.to_string_view()), m_environment.now());

        zeromqStep(" send error", [&] { sides.outside.publish(outsideCopy); });
        return true;
    }
    catch (const ZeromqFailure& failure)
    {
        // The turn ends; the next one, a moment later, polls again.
        m_log.failure(failure);
        (void) pauseBeforeRetry();
        return false;
    }
}

bool IngestRelay::serveSides(
    zmq::socket_t& ingest, zmq::socket_t& publisher, const SideSockets& sides, zmq::message_t& message)
{
    // The publisher is waited on for nothing to read, so that it takes in the agents' commands
    // while no message comes and a released agent's in-process pipe ends, and its socket with its
    // descriptor goes, within one interval rather than with the next message; while messages
    // come, each send takes them in as well. Beside it the wake, which ends the poll at a stop
    // request (what it hears is only read away), the ingest guard's handshakes and connections,
    // the outside publisher's, and the wake publisher's commands.
    const auto now = m_environment.now();
    const auto outsideItems = sides.outside.pollItems();
    constexpr std::size_t kPathItems = 2; //< the ingest socket, then the publisher
    constexpr std::size_t kFirstGuardItem = kPathItems + 1;
    constexpr std::size_t kFirstOutsideItem = kFirstGuardItem + IngestGuard::kPollItems;
    zmq::pollitem_t items[kFirstOutsideItem + outsideItems.size()] = {
        {ingest.handle(), 0, ZMQ_POLLIN, 0},
        {publisher.handle(), 0, 0, 0},
        {sides.wake.handle(), 0, ZMQ_POLLIN, 0},
    };
    sides.guard.pollItems(items + kFirstGuardItem);
    std::copy(outsideItems.begin(), outsideItems.end(), items + kFirstOutsideItem);

    zeromqStep(" poll error", [&] { m_environment.poll(items, std::size(items), now + kPollTimeout); });
    sides.wakes.takeInCommands(); //< Released agents' sockets go with their descriptors.
    sides.guard.serve(items + kFirstGuardItem, m_environment.now());
    zeromqStep(" outside subscriber error",
        [&] { sides.outside.serve(items + kFirstOutsideItem, m_environment.now()); });
    if ((items[kPathItems].revents & ZMQ_POLLIN) != 0)
    {
        zmq::message_t heard;
        zeromqStep(" recv error", [&] { (void) sides.wake.recv(heard, zmq::recv_flags::dontwait); });
    }
    if ((items[0].revents & ZMQ_POLLIN) == 0)
        return false;
    return zeromqStep(" recv error", [&] { return ingest.recv(message, zmq::recv_flags::dontwait).has_value(); });
}

void IngestRelay::followAccessChange(zmq::socket_t& ingest, IngestGuard& guard, SocketBindings& ingestBindings)
{
    try
    {
        if (!guard.takeAccessChange(ingest))
            return;
        m_log.line(kAccessChangedLabel);
        ingestBindings.rebindAll();
    }
    catch (const ZeromqFailure& failure)
    {
        m_log.failure(failure);
    }
}

void IngestRelay::checkCamera(std::string_view message)
{
    if (const auto version = m_link.cameras().version(); version != m_camerasVersion)
    {
        m_camerasVersion = version;
        m_cameraCheck.setCameraIds(m_link.cameras().ids());
    }
    switch (m_cameraCheck.check(message))
    {
        case CameraIdCheck::Verdict::served:
            return;
        case CameraIdCheck::Verdict::otherCamera:
            m_diagnostics.otherCamera();
            return;
        case CameraIdCheck::Verdict::nearMiss:
            m_diagnostics.nearMiss(m_cameraCheck.nearMiss(), m_environment.now());
            return;
        case CameraIdCheck::Verdict::noCamera:
            m_diagnostics.noCamera(message, m_environment.now());
            return;
    }
}

void IngestRelay::reportDue(std::chrono::steady_clock::time_point now, OutsidePublisher& outside)
{
    m_diagnostics.sendDue(now);
    if (const auto refused = outside.refusalsDue(now))
        m_log.line(kOutsideRefusedLabel, *refused);
    if (now < m_nextOtherCamerasLine)
        return;
    m_nextOtherCamerasLine = now + kOtherCamerasLineInterval;
    logOtherCameras();
    logQueueDrops();
}

void IngestRelay::logQueueDrops()
{
    const auto drops = m_diagnostics.takeQueueDrops();
    if (drops.empty())
        return;
    std::size_t total = 0;
    std::string cameras;
    for (const auto& camera: drops)
    {
        total += camera.count;
        cameras += (cameras.empty() ? "" : ", ") + ("{" + camera.cameraId + "} ") + std::to_string(camera.count);
    }
    m_log.line(kQueueDropsLabel, std::to_string(total) + " (" + cameras + ")");
}

void IngestRelay::logOtherCameras()
{
    if (const auto count = m_diagnostics.takeOtherCameraMessages())
        m_log.line(kOtherCamerasLabel, std::to_string(count));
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
