#include "loopback_link.h"

#include <cerrno>
#include <system_error>

#include "descriptor_headroom.h"

namespace nx::vms_server_plugins::analytics::sample {

namespace {

/**
 * Descriptors that starting a context takes: an event descriptor for its own mailbox, and a
 * poller and a mailbox for each of its two threads (the I/O thread and the reaper); with room
 * for the first socket's mailbox.
 */
constexpr int kContextStartDescriptors = 8;

constexpr const char* kContextLabel = "ZeroMQ context";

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

} // namespace

LoopbackLink::LoopbackLink(Endpoint endpoint):
    m_context(startedContext()),
    m_endpoint(endpoint)
{
}

} // namespace nx::vms_server_plugins::analytics::sample
