#include "loopback_link.h"

#include <cerrno>
#include <system_error>
#include <vector>

#if !defined(_WIN32)
    #include <unistd.h>
#endif

namespace nx::vms_server_plugins::analytics::sample {

namespace {

/**
 * Descriptors that starting a context takes: an event descriptor for its own mailbox, and a
 * poller and a mailbox for each of its two threads (the I/O thread and the reaper); with room
 * for the first socket's mailbox.
 */
constexpr int kContextStartDescriptors = 8;

/** Throws EMFILE unless the process can still open this many descriptors. */
void requireDescriptors(int count)
{
#if !defined(_WIN32)
    std::vector<int> taken;
    for (int i = 0; i < count; ++i)
    {
        const int descriptor = ::dup(STDERR_FILENO);
        if (descriptor < 0)
        {
            // stderr closed by the host is no shortage: nothing is known, ZeroMQ will tell.
            if (errno == EBADF)
                break;
            const int error = errno;
            for (const int d: taken)
                ::close(d);
            throw std::system_error(error, std::generic_category(), "ZeroMQ context");
        }
        taken.push_back(descriptor);
    }
    for (const int d: taken)
        ::close(d);
#else
    (void) count;
#endif
}

zmq::context_t startedContext()
{
    requireDescriptors(kContextStartDescriptors);
    zmq::context_t context;
    // The first socket starts the context's threads; they stay until the context goes.
    zmq::socket_t(context, zmq::socket_type::pub).close();
    return context;
}

} // namespace

LoopbackLink::LoopbackLink(Endpoint endpoint):
    m_context(startedContext()),
    m_endpoint(endpoint)
{
}

} // namespace nx::vms_server_plugins::analytics::sample
