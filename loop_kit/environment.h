#pragma once

#include <chrono>
#include <cstddef>

#include <zmq.hpp>

#include "stop_signal.h"

namespace nx::vms_server_plugins::analytics::sample {

/**
 * Where a loop reads the time and waits: for its sockets, or until a time has come or its stop is
 * asked for. Every loop is given one, as it is given its sockets' context; the product's
 * is real(), the steady clock and ZeroMQ's poll, and a test passes one whose time it moves by
 * hand, so that it never sleeps through a poll timeout, a retry pause or an idle spell.
 *
 * An environment is shared by the loops that it is given to: each call is made on the calling
 * loop's thread and keeps no state of that loop.
 */
class Environment
{
public:
    using Clock = std::chrono::steady_clock;

    /** The product's environment; lives as long as the process. */
    static Environment& real();

    virtual ~Environment() = default;

    virtual Clock::time_point now() = 0;

    /**
     * Waits until one of the `count` items has what it waits for or `until` has come, whichever
     * is first; the items' revents tell which of them are ready. A stop ends it where the loop has
     * arranged for its wake to reach one of the items (WakePublisher). Throws zmq::error_t as
     * zmq::poll() does.
     */
    virtual void poll(zmq::pollitem_t* items, std::size_t count, Clock::time_point until) = 0;

    /**
     * Waits until the socket has a message or `until` has come, whichever is first, and takes the
     * message: whether one came. What a poll of that one socket and a receive do, for a loop that
     * waits on one socket alone; the product's makes fewer system calls than the two. A stop ends
     * it as it ends poll(). Throws zmq::error_t as zmq::socket_t::recv() does.
     */
    virtual bool receive(zmq::socket_t& socket, zmq::message_t& message, Clock::time_point until) = 0;

    /** Waits until `until` or the stop request, whichever is first: whether none came. */
    virtual bool pause(Clock::time_point until, const StopSignal& stop) = 0;
};

} // namespace nx::vms_server_plugins::analytics::sample
