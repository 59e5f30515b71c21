#include "relay_link.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include <loop_kit/descriptor_headroom.h>

namespace nx::vms_server_plugins::analytics::sample {

namespace {

/**
 * Descriptors that starting a context takes: an event descriptor for its own mailbox, and a
 * poller and a mailbox for each of its two threads (the I/O thread and the reaper); with room
 * for the first socket's mailbox.
 */
constexpr int kContextStartDescriptors = 8;

constexpr const char* kContextLabel = "ZeroMQ context";

constexpr const char* kEndpointStart = "inproc://korvalith-engine-";

zmq::context_t startedContext()
{
    if (!hasDescriptorHeadroom(kContextStartDescriptors))
        throw std::system_error(EMFILE, std::generic_category(), kContextLabel);
    try
    {
        zmq::context_t context;
        // The first socket starts the context's threads; they stay until the context goes.
        zmq::socket_t(context, zmq::socket_type::pub).close();
        return context;
    }
    catch (const zmq::error_t& e)
    {
        throw std::system_error(e.num(), std::generic_category(), kContextLabel);
    }
}

/** The link's wake publisher: its socket takes the descriptor left for the first one. */
WakePublisher wakePublisherOf(zmq::context_t& context)
{
    try
    {
        return WakePublisher(context);
    }
    catch (const zmq::error_t& e)
    {
        throw std::system_error(e.num(), std::generic_category(), kContextLabel);
    }
}

/** A name no other link of the process has had, so that a log or a tap never confuses two. */
std::string uniqueEndpoint()
{
    static std::atomic<std::uint64_t> s_links{0};
    return kEndpointStart + std::to_string(++s_links);
}

} // namespace

RelayLink::RelayLink():
    m_context(startedContext()),
    m_endpoint(uniqueEndpoint()),
    m_wakes(wakePublisherOf(m_context))
{
}

} // namespace nx::vms_server_plugins::analytics::sample
