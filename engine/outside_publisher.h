#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include <zmq.hpp>

#include "outside_admission.h"

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The relay's publisher for subscribers outside the plugin (`korvalith tap`) on the loopback
 * endpoint, apart from the cameras' in-process one: its sockets live in a ZeroMQ context of their
 * own, with an I/O thread of its own, so that nothing done on that endpoint (a flood of
 * connections, subscribers that stall) reaches the I/O thread or the queues that carry the
 * cameras' messages.
 *
 * What an outside peer may hold is bounded (OutsideBounds): its handshake asks this publisher's
 * ZAP handler, which lets in at most so many subscribers at a time (OutsideAdmission, told of the
 * connections by the socket monitor); each subscription comes up to the publisher (manual mode)
 * and is applied only while its connection holds fewer than so many; each subscriber queues at
 * most so many messages, and a frame from outside is at most so many bytes.
 *
 * Made, used and destroyed on the relay thread alone: the relay binds the socket (socket()),
 * polls pollItems() with its own sockets as its ServeCadence has it, hands what they show to
 * serve(), and publishes each message with publish(), which never waits.
 */
class OutsidePublisher
{
public:
    using Clock = std::chrono::steady_clock;

    /** Throws ZeromqFailure when a socket or the context cannot be made. */
    explicit OutsidePublisher(OutsideBounds bounds = {});

    zmq::socket_t& socket() { return m_publisher; }

    /** The ZAP handler, the monitor and the publisher, for their input, in that order. */
    std::array<zmq::pollitem_t, 3> pollItems();

    /** Takes in what the items show ready, as the poll of pollItems() left them: never waits. */
    void serve(const zmq::pollitem_t* items, Clock::time_point now);

    /** The message to every subscriber that has room for it; it is emptied. */
    void publish(zmq::message_t& message);

    /** The refusals since the last line, at most once a minute: the line's value. */
    std::optional<std::string> refusalsDue(Clock::time_point now) { return m_admission.refusalsDue(now); }

private:
    void answerHandshakes(Clock::time_point now);
    void readMonitor();
    void readSubscriptions();

private:
    OutsideAdmission m_admission;
    // Declared before the sockets, which go first.
    zmq::context_t m_context;
    zmq::socket_t m_handshakes;
    zmq::socket_t m_monitor;
    zmq::socket_t m_publisher;
};

} // namespace nx::vms_server_plugins::analytics::sample
