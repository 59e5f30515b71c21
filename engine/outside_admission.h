#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace nx::vms_server_plugins::analytics::sample {

/** What one outside subscriber of the loopback endpoint may hold, each bound with its default. */
struct OutsideBounds
{
    /** Subscribers at a time; one more is refused at its handshake. */
    std::size_t maxSubscribers = 8;

    /** Messages queued for one subscriber; beyond it, it misses messages. */
    int sendHighWaterMark = 16;

    /** The kernel's buffers of one connection, each way: the queue above is the bound that counts. */
    int sendBufferBytes = 64 * 1024;
    int receiveBufferBytes = 4 * 1024;

    /** A subscriber sends only subscriptions: a larger frame closes its connection. */
    std::int64_t maxInboundFrameBytes = 256;

    /** Subscriptions that one connection may hold; further ones are not applied. */
    std::size_t maxSubscriptionsPerConnection = 64;
    /**
     * Subscriptions refused to one connection before it is closed: ZeroMQ keeps a record of every
     * subscription that a connection sends, applied or not, until the connection closes.
     */
    std::size_t maxRefusedSubscriptionsPerConnection = 256;

    /** A connection that has not finished its handshake by then is closed. */
    std::chrono::milliseconds handshakeTimeout{5000};
};

/**
 * Who among the outside subscribers of the loopback endpoint is let in, and which of their
 * subscriptions count: at most so many subscribers at a time, at most so many subscriptions each.
 * The publisher asks it at each handshake (its ZAP request) and for each subscription, which
 * ZeroMQ tells with the descriptor of its connection, and tells it of the connections that its
 * socket monitor sees accepted and closed, by the same descriptors; it counts what it refuses,
 * for a log line at most once a minute.
 *
 * A subscriber is a connection whose subscriptions are applied. A handshake let in holds a place
 * until its connection's first subscription takes it over, or for the handshake timeout at most:
 * one that is closed meanwhile, or never subscribes and so takes nothing, holds none for long.
 * A subscription from a connection that the monitor has not told of, or has told closed (read
 * after its close), is not applied.
 *
 * The publisher reads the monitor's events before the subscriptions, so that a connection is
 * known before its first subscription is read.
 *
 * For the relay thread alone; the caller passes the time.
 */
class OutsideAdmission
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr Clock::duration kLineInterval = std::chrono::minutes(1);

    explicit OutsideAdmission(OutsideBounds bounds = {}): m_bounds(bounds) {}

    /** A new subscriber's handshake: whether it may come in. */
    bool admit(Clock::time_point now);

    void accepted(int descriptor);
    void closed(int descriptor);

    /** A subscription (or its cancel) from the connection with this descriptor: whether to apply it. */
    bool subscription(int descriptor, bool subscribe, std::string_view topic);

    /**
     * Whether the connection has sent more refused subscriptions than it may: once, after which it
     * counts as closed (the caller closes it) and its further subscriptions are not applied.
     */
    bool takeFlooding(int descriptor);

    /** Subscribers, and handshakes let in that have not subscribed yet. */
    std::size_t subscribers() const { return m_connections.size() + m_admitted.size(); }

    /** The refusals since the last line, once its minute is over: the line's value. */
    std::optional<std::string> refusalsDue(Clock::time_point now);

private:
    void forgetStaleAdmissions(Clock::time_point now);

private:
    const OutsideBounds m_bounds;
    std::set<int> m_accepted; //< descriptors of the open connections
    std::map<int, std::set<std::string, std::less<>>> m_connections; //< the subscribers by descriptor: their topics
    std::deque<Clock::time_point> m_admitted; //< handshakes let in, not yet subscribed
    std::size_t m_refusedSubscribers = 0;
    std::size_t m_refusedSubscriptions = 0;
    std::size_t m_closedConnections = 0;
    std::map<int, std::size_t> m_refusedOf; //< refused subscriptions by descriptor
    Clock::time_point m_nextLine;
};

} // namespace nx::vms_server_plugins::analytics::sample
