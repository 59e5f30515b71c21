#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zmq.hpp>

#include <relay_link/relay_link.h>

namespace korvalith::test {

using nx::vms_server_plugins::analytics::sample::RelayLink;

/**
 * The engine's relay as a test drives it: publishes messages to the subscribers, and sees each
 * subscription arrive, so that a test sends only once a subscriber can receive (what is published
 * before is lost).
 */
class TestPublisher
{
public:
    /** The engine's side: a link of its own, whose in-process endpoint it binds. */
    TestPublisher();

    /** The engine's side of a link that subscribers may have connected to already. */
    explicit TestPublisher(std::shared_ptr<RelayLink> link);

    /** Another process's side: binds this TCP endpoint in a context of its own. */
    explicit TestPublisher(const std::string& endpoint);

    /** The link whose endpoint this publisher holds, for the agents it feeds; none for TCP. */
    const std::shared_ptr<RelayLink>& link() const { return m_link; }

    /** The endpoint bound, with the port that it got. */
    const std::string& endpoint() const { return m_endpoint; }

    /** Waits until a subscriber has subscribed with this filter (again, after a restart). */
    bool waitForSubscription(
        std::string_view filter, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    void publish(std::string_view text);

private:
    TestPublisher(std::shared_ptr<RelayLink> link, const std::string& endpoint);


    std::shared_ptr<RelayLink> m_link;
    std::optional<zmq::context_t> m_ownContext;
    zmq::socket_t m_socket;
    std::string m_endpoint;
    std::vector<std::string> m_unclaimed;
};

} // namespace korvalith::test
