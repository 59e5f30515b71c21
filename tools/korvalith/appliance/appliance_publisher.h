#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <zmq.hpp>

namespace korvalith::tool {

/** What a publisher does when its receiver falls behind. */
enum class WhenFull
{
    Wait, //< send() blocks until the message fits: a slow receiver slows the sends down
    Refuse, //< send() returns false at once: what the caller counts as sent is what ZeroMQ took
};

/** The keys of a publisher that speaks CURVE to an engine that requires it. */
struct CurveClientKeys
{
    std::string serverKey; //< the engine's public key, as its log names it
    std::string secretKey; //< the appliance's own; empty: a new pair for this publisher alone
};

struct PublisherOptions
{
    WhenFull whenFull = WhenFull::Wait;
    /** How long closing waits for the last messages to leave after the final send. */
    std::chrono::milliseconds linger{2000};
    /** At most this many messages wait in the publisher itself (ZeroMQ's own default). */
    int sendHighWaterMark = 1000;
    /** None: plain, as an engine without CURVE takes it. */
    std::optional<CurveClientKeys> curve;
};

/**
 * Publishes messages to an ingest endpoint as an appliance does: it connects, and every message is
 * one single-frame ZeroMQ message. Unlike a plain publisher it can wait until the far end has
 * subscribed, and it never drops a message silently. With CURVE keys it encrypts, and an engine
 * that does not know its key never subscribes. One thread at a time.
 */
class AppliancePublisher
{
public:
    /**
     * Throws zmq::error_t for an endpoint that cannot be connected to, and for CURVE keys that
     * ZeroMQ does not take (or where it has no CURVE).
     */
    explicit AppliancePublisher(const std::string& endpoint, PublisherOptions options = {});

    /** True once the far end has subscribed; false if it has not within the timeout. */
    bool waitForSubscriber(std::chrono::duration<double> timeout);

    /**
     * Hands one message to the socket. With WhenFull::Wait it blocks while the receiver's queue is
     * full and returns true; with WhenFull::Refuse it returns false when the message does not fit.
     */
    bool send(std::string_view message);

private:
    zmq::context_t m_context;
    zmq::socket_t m_socket;
    zmq::send_flags m_sendFlags;
    bool m_subscribed = false;
};

} // namespace korvalith::tool
