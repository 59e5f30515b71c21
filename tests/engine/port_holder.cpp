#include "port_holder.h"

#include <protocol/endpoints.h>

namespace korvalith::test {

std::optional<zmq::error_t> PortHolder::tryBind(const std::string& endpoint)
{
    try
    {
        m_socket.bind(endpoint);
        return std::nullopt;
    }
    catch (const zmq::error_t& e)
    {
        return e;
    }
}

int PortHolder::port() const
{
    return nx::vms_server_plugins::analytics::sample::portOf(m_socket.get(zmq::sockopt::last_endpoint));
}

void PortHolder::release()
{
    m_socket.set(zmq::sockopt::linger, 0);
    m_socket.close();
    m_context.close();
}

bool canBind(const std::string& endpoint)
{
    PortHolder probe;
    const bool bound = !probe.tryBind(endpoint);
    probe.release();
    return bound;
}

} // namespace korvalith::test
