/*
 * Binds an XPUB socket, in the link's context or in one of its own, and sends texts through it.
 * Subscriptions are read from that same socket, only inside waitForSubscription, which keeps those
 * meant for other calls in m_unclaimed. A ZeroMQ socket is not thread-safe, so waiting and
 * publishing must not overlap.
 */
#include "test_publisher.h"

#include <algorithm>

namespace korvalith::test {

namespace {

constexpr char kSubscribe = 1;

} // namespace

TestPublisher::TestPublisher(): TestPublisher(std::make_shared<RelayLink>())
{
}

TestPublisher::TestPublisher(std::shared_ptr<RelayLink> link): TestPublisher(std::move(link), {})
{
}

TestPublisher::TestPublisher(const std::string& endpoint): TestPublisher(nullptr, endpoint)
{
}

TestPublisher::TestPublisher(std::shared_ptr<RelayLink> link, const std::string& endpoint):
    m_link(std::move(link))
{
    if (!m_link)
        m_ownContext.emplace();
    m_socket = zmq::socket_t(m_link ? m_link->context() : *m_ownContext, zmq::socket_type::xpub);
    m_socket.set(zmq::sockopt::linger, 0);
    // Every subscription comes up, also one that repeats a filter already known.
    m_socket.set(zmq::sockopt::xpub_verbose, 1);
    m_socket.bind(m_link ? m_link->endpoint() : endpoint);
    m_endpoint = m_socket.get(zmq::sockopt::last_endpoint);
}

bool TestPublisher::waitForSubscription(std::string_view filter, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        // Subscriptions of other subscribers may come first; they wait for their own turn.
        const auto seen = std::find(m_unclaimed.begin(), m_unclaimed.end(), filter);
        if (seen != m_unclaimed.end())
        {
            // Each arrival satisfies one call: waiting again for the same filter needs a new
            // subscription.
            m_unclaimed.erase(seen);
            return true;
        }

        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Also keeps a negative timeout from zmq::poll, where -1 means to wait forever.
        if (left.count() <= 0)
            return false;
        zmq::pollitem_t item{m_socket.handle(), 0, ZMQ_POLLIN, 0};
        zmq::poll(&item, 1, left);
        // Nothing came in time; the next pass finds the deadline reached and returns false.
        if ((item.revents & ZMQ_POLLIN) == 0)
            continue;
        zmq::message_t message;
        (void) m_socket.recv(message, zmq::recv_flags::none);
        const std::string_view text = message.to_string_view();
        // The first byte tells the kind, the rest is the filter: 1,'a','b' is stored as "ab",
        // while an unsubscription starts with 0 and is dropped.
        if (!text.empty() && text[0] == kSubscribe)
            m_unclaimed.emplace_back(text.substr(1));
    }
}

void TestPublisher::publish(std::string_view text)
{
    (void) m_socket.send(zmq::buffer(text), zmq::send_flags::none);
}

} // namespace korvalith::test
