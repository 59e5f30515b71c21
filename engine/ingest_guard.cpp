/*
 * Limits who may feed the ingest socket and how many connections they may hold. Two sockets do the
 * work: a monitor pair hears of connections accepted, lost or failed in their handshake, and a ZAP
 * socket answers ZeroMQ's question whether a peer may enter. The constructor comes first, then
 * guard() before the ingest socket is bound; after that each turn polls the items of pollItems()
 * and passes them to serve(). The counts and sockets have no lock, so a single thread must drive
 * them.
 */
#include "ingest_guard.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include <zmq_addon.hpp>

#if !defined(_WIN32)
    #include <sys/resource.h>
#endif

#include <loop_kit/monitor_event.h>
#include <loop_kit/zap_endpoint.h>
#include <loop_kit/zap_reply.h>
#include <loop_kit/zeromq_failure.h>
#include <protocol/curve_key.h>
#include <protocol/endpoints.h>

#include "peer_socket.h"

namespace nx::vms_server_plugins::analytics::sample {

namespace {

using Reason = IngestRefusals::Reason;

// In-process names are local to their ZeroMQ context, so guards in different contexts can share
// this one.
constexpr const char* kMonitorEndpoint = "inproc://korvalith-ingest-monitor";

constexpr int kMonitoredEvents = ZMQ_EVENT_ACCEPTED | ZMQ_EVENT_DISCONNECTED
    | ZMQ_EVENT_HANDSHAKE_FAILED_NO_DETAIL | ZMQ_EVENT_HANDSHAKE_FAILED_PROTOCOL
    | ZMQ_EVENT_HANDSHAKE_FAILED_AUTH;

// A ZAP request carries the key as raw bytes; in Z85, four bytes become five characters, so 32
// bytes make the 40 of the settings.
constexpr std::size_t kCurveKeyBytes = 32;

/** A ZAP request's frames: version, request id, domain, address, routing id, mechanism, credentials. */
enum ZapFrame { version, requestId, domain, address, routingId, mechanism, firstCredential };

/** The bound in all: never more than a quarter of the descriptors the process may open. */
int boundInAll(int connections)
{
#if !defined(_WIN32)
    // With a soft limit of 1024, a bound of 1000 becomes 256; with 65536 a quarter is 16384 and
    // the 1000 stands. If the limit is infinite or cannot be read, the bound stays as given.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return static_cast<int>(std::min<rlim_t>(static_cast<rlim_t>(connections), limit.rlim_cur / 4));
#endif
    return connections;
}

} // namespace

IngestGuard::IngestGuard(zmq::context_t& context, const IngestAccessSettings& settings,
    IngestBounds bounds, DiagnosticSink& sink, const RelayLog& log)
    :
    m_settings(settings),
    m_bounds([&] { bounds.connections = boundInAll(bounds.connections); return bounds; }()),
    m_zap(zeromqStep(" socket error", [&] { return zmq::socket_t(context, zmq::socket_type::rep); })),
    m_monitor(zeromqStep(" socket error", [&] { return zmq::socket_t(context, zmq::socket_type::pair); })),
    m_refusals(sink, log, {m_bounds.connectionsPerAddress, m_bounds.connections, m_bounds.handshakeInterval})
{
    zeromqStep(" zap bind error",
        [&]
        {
            // With no linger, unsent replies cannot hold up the end of the context.
            m_zap.set(zmq::sockopt::linger, 0);
            m_monitor.set(zmq::sockopt::linger, 0);
            // ZeroMQ drops a monitor event that finds the pipe full, and a lost DISCONNECTED
            // would hold its count for good: the pipe is unbounded (a few dozen bytes an event,
            // read at every turn).
            m_monitor.set(zmq::sockopt::rcvhwm, 0);
            // A context has room for one ZAP handler: a second guard in the same context fails
            // here.
            m_zap.bind(kZapEndpoint);
        });
}

// Must run before the ingest socket is bound: ZeroMQ applies these options to endpoints bound
// afterwards, and a monitor started later would miss connections.
void IngestGuard::guard(zmq::socket_t& ingest)
{
    zeromqStep(" socket option error",
        [&]
        {
            // Without a domain ZeroMQ does not consult the handler for the NULL mechanism, and the
            // address list would have no effect while CURVE is off.
            ingest.set(zmq::sockopt::zap_domain, kZapDomain);
            ingest.set(zmq::sockopt::handshake_ivl, static_cast<int>(m_bounds.handshakeInterval.count()));
            // A peer that vanishes without closing would keep its place in the counts; the
            // heartbeat gets its connection closed.
            ingest.set(zmq::sockopt::heartbeat_ivl, static_cast<int>(m_bounds.heartbeatInterval.count()));
            ingest.set(zmq::sockopt::heartbeat_timeout, static_cast<int>(m_bounds.heartbeatTimeout.count()));
        });
    // The version is read before the access. If a delivery moves it from 4 to 5 in between, the
    // new access is stored under 4 and simply applied again next turn; the other way round, the
    // old access could be stored under 5 and the change missed.
    m_accessVersion = m_settings.version();
    m_access = m_settings.current();
    applyCurve(ingest);
    zeromqStep(" monitor error",
        [&]
        {
            if (zmq_socket_monitor(ingest.handle(), kMonitorEndpoint, kMonitoredEvents) != 0)
                throw zmq::error_t();
            m_monitor.connect(kMonitorEndpoint);
        });
}

// The lists count from the next ZAP request, but the CURVE options only for a later bind, so the
// caller is told of the change.
bool IngestGuard::takeAccessChange(zmq::socket_t& ingest)
{
    if (m_settings.version() == m_accessVersion)
        return false;
    m_accessVersion = m_settings.version();
    m_access = m_settings.current();
    applyCurve(ingest);
    return true;
}

void IngestGuard::applyCurve(zmq::socket_t& ingest)
{
    zeromqStep(" curve option error",
        [&]
        {
            if (m_access.curve())
            {
                // The key is installed before the server role that uses it is switched on.
                ingest.set(zmq::sockopt::curve_secretkey, m_access.curveSecretKey);
                ingest.set(zmq::sockopt::curve_server, true);
            }
            else
            {
                ingest.set(zmq::sockopt::curve_server, false); //< The NULL mechanism again.
            }
        });
}

// The caller provides room for two items, and serve() relies on this order.
void IngestGuard::pollItems(zmq::pollitem_t* items)
{
    items[0] = zmq::pollitem_t{m_monitor.handle(), 0, ZMQ_POLLIN, 0};
    items[1] = zmq::pollitem_t{m_zap.handle(), 0, ZMQ_POLLIN, 0};
}

void IngestGuard::serve(const zmq::pollitem_t* items, Clock::time_point now)
{
    // A connection's ACCEPTED event is queued before its ZAP request is sent: reading the monitor
    // first counts it before it is judged.
    if ((items[0].revents & ZMQ_POLLIN) != 0 || (items[1].revents & ZMQ_POLLIN) != 0)
        readMonitor(now);
    if ((items[1].revents & ZMQ_POLLIN) != 0)
        answerZap(now);
}

void IngestGuard::readMonitor(Clock::time_point now)
{
    // Reads until the pipe is empty, which keeps the unbounded pipe short.
    for (;;)
    {
        std::vector<zmq::message_t> frames;
        const auto received = zeromqStep(" monitor recv error",
            [&] { return zmq::recv_multipart(m_monitor, std::back_inserter(frames), zmq::recv_flags::dontwait); });
        if (!received)
            return;
        // An event comes as two frames, its number with its value and then the endpoint; anything
        // else is skipped.
        const auto event = frames.size() < 2 ? std::nullopt : monitorEvent(frames[0]);
        if (!event)
            continue;
        onEvent(event->event, event->value, frames[1].to_string(), now);
    }
}

void IngestGuard::onEvent(std::uint16_t event, std::uint32_t value, const std::string& endpoint, Clock::time_point now)
{
    // A failed handshake is told just before the DISCONNECTED of its connection, by the same I/O
    // thread: the failure waits for it.
    switch (event)
    {
        case ZMQ_EVENT_ACCEPTED:
            accepted(static_cast<std::intptr_t>(value), endpoint, now);
            return;
        case ZMQ_EVENT_DISCONNECTED:
            disconnected(static_cast<std::intptr_t>(value), now);
            return;
        case ZMQ_EVENT_HANDSHAKE_FAILED_NO_DETAIL:
            m_lastHandshakeFailure = HandshakeFailure::timeout;
            return;
        case ZMQ_EVENT_HANDSHAKE_FAILED_PROTOCOL:
            // These three errors point to a missing or wrong key. Other protocol errors clear the
            // note, so their disconnection is not reported as a refusal.
            m_lastHandshakeFailure = (value == ZMQ_PROTOCOL_ERROR_ZMTP_MECHANISM_MISMATCH
                || value == ZMQ_PROTOCOL_ERROR_ZMTP_CRYPTOGRAPHIC || value == ZMQ_PROTOCOL_ERROR_ZMTP_KEY_EXCHANGE)
                ? HandshakeFailure::key : HandshakeFailure::none;
            return;
        default: //< A ZAP refusal, already counted by the handler.
            m_lastHandshakeFailure = HandshakeFailure::none;
            return;
    }
}

// Decides on a connection ZeroMQ has already accepted, so refusing it means shutting its
// descriptor down.
void IngestGuard::accepted(std::intptr_t descriptor, const std::string& endpoint, Clock::time_point now)
{
    // A DISCONNECTED that never came would leave a record under a reused number: it goes first.
    if (m_connections.count(descriptor) != 0)
        disconnected(descriptor, now);
    const int localPort = portOf(endpoint);
    // The peer may be gone by the time its event is read. An unknown address stays empty, and such
    // a connection counts only towards the bound in all.
    Connection connection{peer_socket::peerAddress(descriptor, localPort).value_or(""), false};
    std::optional<Reason> refusal;
    // Compared before counting: with a bound of 100, the 100th connection finds 99 live and
    // enters, the 101st is refused.
    if (m_liveConnections >= m_bounds.connections)
        refusal = Reason::tooManyInAll;
    else if (!connection.address.empty() && m_liveByAddress[connection.address] >= m_bounds.connectionsPerAddress)
        refusal = Reason::tooManyFromAddress;
    if (refusal)
    {
        // The record is kept but not counted, and the mark stops disconnected() from taking off
        // what was never added.
        connection.refused = true;
        (void) peer_socket::shutDown(descriptor, localPort);
        m_refusals.refused(*refusal, connection.address, now);
    }
    else
    {
        ++m_liveConnections;
        if (!connection.address.empty())
            ++m_liveByAddress[connection.address];
    }
    m_connections[descriptor] = std::move(connection);
}

void IngestGuard::disconnected(std::intptr_t descriptor, Clock::time_point now)
{
    // Taken before the lookup, so that a failure is cleared even when the descriptor is unknown
    // and cannot stick to a later connection.
    const HandshakeFailure failure = std::exchange(m_lastHandshakeFailure, HandshakeFailure::none);
    const auto found = m_connections.find(descriptor);
    if (found == m_connections.end())
        return;
    const Connection connection = std::move(found->second);
    m_connections.erase(found);
    if (connection.refused)
        return;
    --m_liveConnections;
    if (!connection.address.empty())
    {
        const auto count = m_liveByAddress.find(connection.address);
        // An address leaves the map with its last connection, which keeps the map from growing
        // with each address ever seen.
        if (count != m_liveByAddress.end() && --count->second <= 0)
            m_liveByAddress.erase(count);
    }
    if (failure == HandshakeFailure::timeout)
        m_refusals.refused(Reason::timeout, connection.address, now);
    else if (failure == HandshakeFailure::key)
        m_refusals.refused(Reason::key, connection.address, now);
}

void IngestGuard::answerZap(Clock::time_point now)
{
    // A REP socket must answer a request before it can receive the next, so even a malformed one
    // gets its reply.
    for (;;)
    {
        std::vector<zmq::message_t> request;
        const auto received = zeromqStep(" zap recv error",
            [&] { return zmq::recv_multipart(m_zap, std::back_inserter(request), zmq::recv_flags::dontwait); });
        if (!received)
            return;
        const char* const status = judge(request, now);
        // The id tells ZeroMQ which request is answered. It is a view into the request, which
        // therefore has to live until the reply is sent.
        const std::string_view id = request.size() > requestId ? request[requestId].to_string_view() : std::string_view();
        const bool allowed = std::strcmp(status, "200") == 0;
        zeromqStep(" zap send error", [&] { sendZapReply(m_zap, id, allowed, "Refused"); });
    }
}

const char* IngestGuard::judge(const std::vector<zmq::message_t>& request, Clock::time_point now)
{
    constexpr const char* kAllowed = "200";
    constexpr const char* kRefused = "400";
    // This check makes the fixed frames up to the mechanism present for the reads below;
    // credentials are checked apart, as NULL has none.
    if (request.size() < firstCredential || request[domain].to_string_view() != kZapDomain)
        return kRefused;
    const std::string peer = request[address].to_string();
    if (!allowsAddress(m_access.allowedAppliances, peer))
    {
        m_refusals.refused(Reason::notAllowed, peer, now);
        return kRefused;
    }
    // An empty key list admits any key, and without CURVE there is no key to compare.
    if (request[mechanism].to_string_view() == "CURVE" && !m_access.allowedApplianceKeys.empty())
    {
        char key[kCurveKeyTextLength + 1] = {};
        // The order matters: the frame's presence and its 32 bytes are checked before the encoding
        // reads them, and the listed keys are text, so the search needs the encoded form.
        const bool listed = request.size() > firstCredential && request[firstCredential].size() == kCurveKeyBytes
            && zmq_z85_encode(key, static_cast<const std::uint8_t*>(request[firstCredential].data()), kCurveKeyBytes)
            && std::find(m_access.allowedApplianceKeys.begin(), m_access.allowedApplianceKeys.end(), key)
                != m_access.allowedApplianceKeys.end();
        if (!listed)
        {
            m_refusals.refused(Reason::key, peer, now);
            return kRefused;
        }
    }
    return kAllowed;
}

} // namespace nx::vms_server_plugins::analytics::sample
