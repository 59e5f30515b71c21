#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include <zmq.hpp>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * Wakes the loops that wait on subscriber sockets of one ZeroMQ context, at no descriptor of
 * theirs: each loop's socket connects to endpoint() as well and subscribes to a topic of its own
 * (newTopic()); wake() sends that topic one message, which ends the loop's poll as a message of
 * its own would. The loop knows such a message by its start (isWake()) and does not handle it.
 *
 * The one publishing socket costs the context one descriptor, for its mailbox. Any thread may
 * call wake() and newTopic(); the publisher outlives the loops that subscribe to it.
 */
class WakePublisher
{
public:
    /** Binds the in-process endpoint; throws zmq::error_t when the context cannot make the socket. */
    explicit WakePublisher(zmq::context_t& context);

    /** "inproc://", unique in the process. */
    const std::string& endpoint() const { return m_endpoint; }

    /** A topic for one loop, no other loop's; it starts as no appliance message can (a NUL byte). */
    std::string newTopic();

    /** Whether a message that a loop received is a wake, not a message of its own. */
    static bool isWake(std::string_view message);

    /**
     * Sends the topic's wake, unless the socket cannot take it at once; the waiting loop then
     * sees its stop at the end of its poll's timeout. A wake sent before the loop's subscription
     * has reached the publisher is lost in the same way.
     */
    void wake(const std::string& topic) noexcept;

    /**
     * Takes in what ZeroMQ has queued for the socket: a loop's socket that was closed goes, with
     * its descriptor, only once the publisher has taken in the end of their in-process pipe. Whoever
     * runs the loop of the context (the relay) calls it at each turn, so that no closed socket
     * waits for the next wake.
     */
    void takeInCommands() noexcept;

private:
    const std::string m_endpoint;
    std::atomic<std::uint64_t> m_lastTopic{0};
    std::mutex m_mutex; //< For m_socket, which any thread may use.
    zmq::socket_t m_socket;
};

} // namespace nx::vms_server_plugins::analytics::sample
