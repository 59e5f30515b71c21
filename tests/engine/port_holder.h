#pragma once

#include <cerrno>
#include <optional>
#include <string>

#include <zmq.hpp>

namespace korvalith::test {

/**
 * Keeps an endpoint bound, so that the code under test finds it taken.
 *
 * It has a context of its own: closing that context waits until the listening socket is really
 * gone, so that the endpoint is free as soon as release() returns.
 */
class PortHolder
{
public:
    PortHolder() = default;
    explicit PortHolder(const std::string& endpoint) { m_socket.bind(endpoint); }

    /** Binds the endpoint; the failure, or nothing. */
    std::optional<zmq::error_t> tryBind(const std::string& endpoint);

    /** The port the socket listens on, as the system chose it for port 0. */
    int port() const;

    void release();

private:
    zmq::context_t m_context;
    zmq::socket_t m_socket{m_context, zmq::socket_type::pub};
};

/**
 * The error of a bind to an endpoint that a ZeroMQ socket holds. On Windows libzmq binds its
 * listeners with SO_EXCLUSIVEADDRUSE, and a second bind to such a port on every interface is
 * refused as WSAEACCES, on one address as WSAEADDRINUSE.
 */
inline int takenEndpointError([[maybe_unused]] const std::string& endpoint)
{
#ifdef _WIN32
    if (endpoint.rfind("tcp://*:", 0) == 0)
        return EACCES;
#endif
    return EADDRINUSE;
}

/** Whether the endpoint is free: nothing in this or another process listens on it. */
bool canBind(const std::string& endpoint);

} // namespace korvalith::test
