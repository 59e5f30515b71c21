#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <vector>
#include <string>

#include <zmq.hpp>

#include <relay_link/diagnostic_sink.h>

#include "ingest_access.h"
#include "ingest_refusals.h"
#include "relay_log.h"

namespace nx::vms_server_plugins::analytics::sample {

/** What one ingest port lets its peers hold: the product's values, which a test may shorten. */
struct IngestBounds
{
    int connectionsPerAddress = 16;
    /** Lowered to a quarter of the process's descriptor limit where that is smaller. */
    int connections = 256;
    std::chrono::milliseconds handshakeInterval{5000};
    std::chrono::milliseconds heartbeatInterval{10000};
    /** A peer that sends nothing for so long after a heartbeat is closed. */
    std::chrono::milliseconds heartbeatTimeout{30000};
};

/**
 * Who may feed the cameras through the ingest socket, and how many at a time, enforced with
 * ZeroMQ's own mechanisms:
 *
 * - the ZAP handler of the link's context (kZapEndpoint), for the ingest socket's ZAP
 *   domain alone: a peer whose address AllowedAppliances does not list, or with CURVE on a key
 *   that AllowedApplianceKeys does not list, fails its handshake, before any of its frames is
 *   read and before it is sent a subscription;
 * - CURVE itself on the ingest socket, with CurveSecretKey: a peer without it, or with a wrong
 *   server key, fails its handshake in ZeroMQ;
 * - the socket's monitor, whose ACCEPTED and DISCONNECTED events count the connections by peer
 *   address: one beyond IngestBounds::connectionsPerAddress from its address, or beyond the
 *   bound in all, is shut down at once (on its descriptor, checked first: see peer_socket.h);
 * - the handshake interval and ZMTP heartbeats, which close a peer that stays silent.
 *
 * The handler is served in the relay's own poll: the relay adds pollItems() to its poll and
 * hands them to serve(). Which connections it refused it tells through IngestRefusals.
 *
 * For the relay thread alone; the access settings are read from the engine's at each turn.
 */
class IngestGuard
{
public:
    using Clock = std::chrono::steady_clock;

    /** The ZAP domain of the ingest socket: the handler refuses every request of another. */
    static constexpr const char* kZapDomain = "korvalith-ingest";

    static constexpr int kPollItems = 2;

    /**
     * Binds the context's ZAP handler; throws ZeromqFailure when it cannot. The settings, the
     * sink and the log must outlive this.
     */
    IngestGuard(zmq::context_t& context, const IngestAccessSettings& settings, IngestBounds bounds,
        DiagnosticSink& sink, const RelayLog& log);

    /**
     * Sets up the ingest socket before its first bind: its ZAP domain, its times, CURVE as the
     * settings have it now; starts its monitor. Throws ZeromqFailure.
     */
    void guard(zmq::socket_t& ingest);

    /**
     * Whether the access settings moved since the socket got them: then CURVE is set on it anew
     * and the caller binds its endpoints again, so that every connection is judged afresh.
     */
    bool takeAccessChange(zmq::socket_t& ingest);

    /** The handler's and the monitor's items, to poll for input beside the relay's own. */
    void pollItems(zmq::pollitem_t* items);

    /** Serves what the polled items have ready: the monitor's events first, then ZAP requests. */
    void serve(const zmq::pollitem_t* items, Clock::time_point now);

    void reportDue(Clock::time_point now) { m_refusals.sendDue(now); }

    /** The connections counted now: for the relay's tests. */
    int connections() const { return m_liveConnections; }

private:
    struct Connection
    {
        std::string address; //< Empty where the descriptor failed its check.
        bool refused = false;
    };

    enum class HandshakeFailure { none, timeout, key };

    void applyCurve(zmq::socket_t& ingest);
    void readMonitor(Clock::time_point now);
    void onEvent(std::uint16_t event, std::uint32_t value, const std::string& endpoint, Clock::time_point now);
    void accepted(std::intptr_t descriptor, const std::string& endpoint, Clock::time_point now);
    void disconnected(std::intptr_t descriptor, Clock::time_point now);
    void answerZap(Clock::time_point now);
    /** The ZAP status code for one request's frames. */
    const char* judge(const std::vector<zmq::message_t>& request, Clock::time_point now);

private:
    const IngestAccessSettings& m_settings;
    IngestBounds m_bounds;
    zmq::socket_t m_zap;
    zmq::socket_t m_monitor;
    IngestAccess m_access;
    std::uint64_t m_accessVersion = 0;
    IngestRefusals m_refusals;
    std::map<std::intptr_t, Connection> m_connections;
    std::map<std::string, int> m_liveByAddress;
    int m_liveConnections = 0;
    HandshakeFailure m_lastHandshakeFailure = HandshakeFailure::none;
};

} // namespace nx::vms_server_plugins::analytics::sample
