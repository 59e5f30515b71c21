#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <zmq.hpp>

namespace nx::vms_server_plugins::analytics::sample::test {

/**
 * The engine's side of the loopback endpoint, as a test drives it: publishes messages to the
 * subscribers, and sees each subscription arrive, so that a test sends only once a subscriber
 * can receive (what is published before is lost).
 */
class TestPublisher
{
public:
    /** Binds the endpoint; "tcp://127.0.0.1:*" takes a port that the system picks. */
    explicit TestPublisher(const std::string& endpoint);

    /** The endpoint bound, with the port that it got. */
    const std::string& endpoint() const { return m_endpoint; }

    /** Waits until a subscriber has subscribed with this filter (again, after a restart). */
    bool waitForSubscription(
        std::string_view filter, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    void publish(std::string_view text);

private:
    zmq::context_t m_context;
    zmq::socket_t m_socket{m_context, zmq::socket_type::xpub};
    std::string m_endpoint;
    std::vector<std::string> m_unclaimed;
};

} // namespace nx::vms_server_plugins::analytics::sample::test
