/*
 * Forwards messages from a bound subscriber to a loopback publisher on one thread, and receives
 * them on one further thread per camera, which records the arrival of each marker it finds. The
 * constructor binds both sockets and learns their endpoints before it starts the forwarder;
 * setCameraCount() then starts receivers that connect to the loopback endpoint. The threads share
 * the recorder, the stop flag and, in process, the ZeroMQ context. The destructor raises the flag
 * and joins them all before the members go.
 */
#include "raw_relay_topology.h"

#include <optional>
#include <string>

#include <pthread.h>

#include <nlohmann/json.hpp>

#include <common/bench_message.h>
#include <common/clock.h>

#include <protocol/relay_bounds.h>
#include <tools/korvalith/appliance/appliance_messages.h>

namespace korvalith::bench {

namespace {

namespace bounds = nx::vms_server_plugins::analytics::sample::relay_bounds;

constexpr const char* kAnyLoopbackPort = "tcp://127.0.0.1:*";
/** In-process endpoints are the context's own: one name serves every relay. */
constexpr const char* kInProcessLoopback = "inproc://raw-relay-loopback";
constexpr const char* kCaptionMember = "caption";

std::optional<Marker> markerAt(std::string_view text, std::size_t offset)
{
    // Checked before substr(), which throws when the offset lies past the end. At offset 100 a
    // message needs at least 100 + kMarkerLength bytes; a shorter one has no marker.
    if (text.size() < offset + kMarkerLength)
        return std::nullopt;
    return readMarker(text.substr(offset, kMarkerLength));
}

/**
 * So that the profile of a run tells these threads from the plugin's and each relay's from the
 * others' (at most 15 characters).
 */
void nameThisThread(RawRelayTopology::ReceiverLink link, RawRelayTopology::ReceiverWork work,
    const char* role)
{
    // The longest name, "raw-parse-recv", has 14 characters. Beyond 15 the call fails and the
    // thread keeps its old name, so a new role may have five characters at most.
    const std::string name =
        std::string(link == RawRelayTopology::ReceiverLink::tcp ? "raw" : "inp")
        + (work == RawRelayTopology::ReceiverWork::parse ? "-parse-" : "-") + role;
    ::pthread_setname_np(::pthread_self(), name.c_str());
}

/** The marker in the top-level caption, where the plugin, too, finds it. */
std::optional<Marker> captionMarker(const nlohmann::json& message)
{
    const auto caption = message.is_object() ? message.find(kCaptionMember) : message.end();
    // A message that is no object, has no caption or has one that is not a string yields no marker
    // instead of an exception.
    if (caption == message.end() || !caption->is_string())
        return std::nullopt;
    return readMarker(caption->get_ref<const std::string&>());
}

} // namespace

RawRelayTopology::RawRelayTopology(DeliveryRecorder& recorder, std::size_t markerOffset,
    ReceiverWork work, ReceiverLink link)
    :
    m_recorder(recorder),
    m_markerOffset(markerOffset),
    m_work(work),
    m_link(link),
    m_ingest(m_relayContext, zmq::socket_type::sub),
    m_loopback(m_relayContext, zmq::socket_type::pub)
{
    // ZeroMQ applies a high-water mark only to connections made after it is set, so the options
    // come before bind().
    m_ingest.set(zmq::sockopt::linger, bounds::kLinger);
    m_ingest.set(zmq::sockopt::rcvhwm, bounds::kIngestReceiveHighWaterMark);
    m_ingest.bind(kAnyLoopbackPort);
    // The wildcard is now resolved to the port that the system picked, which is the address
    // publishers need.
    m_ingestEndpoint = m_ingest.get(zmq::sockopt::last_endpoint);
    m_ingest.set(zmq::sockopt::subscribe, "");

    m_loopback.set(zmq::sockopt::linger, bounds::kLinger);
    m_loopback.set(zmq::sockopt::sndhwm, bounds::kPublisherSendHighWaterMark);
    if (m_link == ReceiverLink::inProcess)
        m_loopback.bind(kInProcessLoopback);
    // Bound after the in-process name, so last_endpoint gives the TCP address; an in-process
    // receiver is therefore handed the constant name instead.
    m_loopback.bind(kAnyLoopbackPort);
    m_loopbackEndpoint = m_link == ReceiverLink::inProcess ? std::string(kInProcessLoopback)
        : m_loopback.get(zmq::sockopt::last_endpoint);

    // The sockets pass to the forwarding thread here, and only it uses them from now on.
    m_forwarder = std::thread([this] { forward(); });
}

RawRelayTopology::~RawRelayTopology()
{
    // The threads look at the flag between polls, so an idle one ends after at most one
    // kPollTimeout. Receivers in process must have closed their sockets before m_relayContext is
    // destroyed, because its destructor waits for them.
    m_stopRequested = true;
    for (auto& receiver: m_receivers)
        receiver.join();
    m_forwarder.join();
}

void RawRelayTopology::setCameraCount(int count)
{
    // Returns once the threads are started, not once they have subscribed: messages published
    // before a subscription arrives are lost to that camera, so a caller has to probe for arrivals
    // first.
    for (int camera = int(m_receivers.size()); camera < count; ++camera)
        m_receivers.emplace_back([this, camera] { receive(camera); });
}

void RawRelayTopology::forward()
{
    nameThisThread(m_link, m_work, "fwd");
    while (!m_stopRequested)
    {
        zmq::pollitem_t item{m_ingest.handle(), 0, ZMQ_POLLIN, 0};
        zmq::poll(&item, 1, bounds::kPollTimeout);
        if ((item.revents & ZMQ_POLLIN) == 0)
            continue;
        // The poll has reported a message, so recv() does not block. The publisher drops a message
        // for a subscriber whose queue is full, so a slow camera does not hold up the others.
        zmq::message_t message;
        (void) m_ingest.recv(message, zmq::recv_flags::none);
        (void) m_loopback.send(message, zmq::send_flags::dontwait);
    }
    // Closed on the thread that used them, as ZeroMQ sockets must not be shared between threads.
    m_ingest.close();
    m_loopback.close();
}

void RawRelayTopology::receive(int camera)
{
    nameThisThread(m_link, m_work, "recv");
    // Made first, so that it outlives the socket; a receiver in process uses the relay's.
    std::optional<zmq::context_t> ownContext;
    if (m_link == ReceiverLink::tcp)
        ownContext.emplace();
    zmq::socket_t socket(ownContext ? *ownContext : m_relayContext, zmq::socket_type::sub);
    socket.set(zmq::sockopt::linger, bounds::kLinger);
    socket.set(zmq::sockopt::rcvhwm, bounds::kAgentReceiveHighWaterMark);
    socket.connect(m_loopbackEndpoint);
    // The publisher matches this prefix against the first bytes of a message, so the camera's id
    // must stand at the place that the prefix expects.
    socket.set(zmq::sockopt::subscribe, tool::subscriptionPrefix(cameraId(camera)));

    while (!m_stopRequested)
    {
        zmq::message_t message;
        zmq::pollitem_t item{socket.handle(), 0, ZMQ_POLLIN, 0};
        zmq::poll(&item, 1, bounds::kPollTimeout);
        if ((item.revents & ZMQ_POLLIN) == 0)
            continue;
        (void) socket.recv(message, zmq::recv_flags::none);
        // Kept until the time is recorded: the agent, too, takes the time before its parsed
        // message goes.
        nlohmann::json parsed;
        if (m_work == ReceiverWork::parse)
        {
            // Malformed text gives a discarded value rather than an exception, which would end the
            // process from this thread. Such a message is skipped and not counted as unmarked.
            parsed = nlohmann::json::parse(message.to_string_view(), nullptr, /*allow_exceptions*/ false);
            if (parsed.is_discarded())
                continue;
        }
        // Taken after the parse but before the marker is looked up, so the latency includes the
        // first and not the second.
        const std::int64_t receivedNs = nowNs();
        const auto marker = m_work == ReceiverWork::parse ? captionMarker(parsed)
            : markerAt(message.to_string_view(), m_markerOffset);
        if (marker)
            m_recorder.recordReceive(*marker, receivedNs);
        else if (m_work == ReceiverWork::parse)
            m_recorder.recordUnmarked();
    }
}

} // namespace korvalith::bench
