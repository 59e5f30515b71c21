#include "wake_publisher.h"

namespace nx::vms_server_plugins::analytics::sample {

namespace {

/** A NUL byte first: an appliance's message is JSON text, which no NUL byte starts. */
constexpr std::string_view kTopicStart{"\0wake ", 6};

std::string uniqueEndpoint()
{
    static std::atomic<std::uint64_t> lastNumber{0};
    return "inproc://korvalith-wake-" + std::to_string(++lastNumber);
}

} // namespace

WakePublisher::WakePublisher(zmq::context_t& context):
    m_endpoint(uniqueEndpoint()),
    m_socket(context, zmq::socket_type::pub)
{
    m_socket.set(zmq::sockopt::linger, 0);
    m_socket.bind(m_endpoint);
}

std::string WakePublisher::newTopic()
{
    std::string topic(kTopicStart);
    topic += std::to_string(++m_lastTopic);
    // The topic's end, so that topic 1 is no prefix of topic 12.
    topic += ' ';
    return topic;
}

bool WakePublisher::isWake(std::string_view message)
{
    return message.substr(0, kTopicStart.size()) == kTopicStart;
}

void WakePublisher::wake(const std::string& topic) noexcept
{
    try
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        (void) m_socket.send(zmq::buffer(topic), zmq::send_flags::dontwait);
    }
    catch (...)
    {
        // As documented: the loop sees its stop at the end of its poll.
    }
}

void WakePublisher::takeInCommands() noexcept
{
    try
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        (void) m_socket.get(zmq::sockopt::events); //< Processes the socket's pending commands.
    }
    catch (...)
    {
        // The next call, or the next wake, takes them in.
    }
}

} // namespace nx::vms_server_plugins::analytics::sample
