#include "socket_bindings.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include <loop_kit/descriptor_headroom.h>
#include <protocol/log_labels.h>

#include "relay_endpoints.h"

namespace nx::vms_server_plugins::analytics::sample {

namespace {

/**
 * What a TCP bind takes at once: the listening socket, and the netlink socket through which ZeroMQ
 * looks up an address by interface name first; with one to spare. ZeroMQ aborts the process when
 * it cannot get the latter, so without them the bind fails as EMFILE, and is tried again.
 */
constexpr int kDescriptorsPerBind = 3;

constexpr std::chrono::milliseconds kRebindPause{10};

/** ZeroMQ keeps a wildcard binding under the address it resolved to. */
std::string resolvedWildcard(const std::string& endpoint)
{
    constexpr std::string_view kWildcard = "tcp://*:";
    if (endpoint.compare(0, kWildcard.size(), kWildcard) != 0)
        return endpoint;
    return "tcp://0.0.0.0:" + endpoint.substr(kWildcard.size());
}

} // namespace

void SocketBindings::bind(const std::string& endpoint, Clock::time_point now)
{
    if (m_bound.count(endpoint) != 0)
    {
        m_log.line(kBindLabel, endpoint);
        return;
    }

    const auto waiting = std::find(m_waiting.begin(), m_waiting.end(), endpoint);
    if (waiting != m_waiting.end())
    {
        bindWaiting(waiting);
        return;
    }

    if (const auto failure = tryBind(endpoint))
    {
        m_log.failure(*failure, endpoint);
        if (m_episodes.unbound)
            m_episodes.unbound(endpoint, *failure);
        m_waiting.push_back(endpoint);
        m_nextRetry = now + kRetryInterval;
        return;
    }
    if (m_bindLines == BindLines::every)
        logBound(endpoint);
}

void SocketBindings::retryDue(Clock::time_point now)
{
    if (m_waiting.empty() || now < m_nextRetry)
        return;
    m_nextRetry = now + kRetryInterval;

    // Backwards, so that removing a bound endpoint leaves the ones still to try in place.
    for (auto waiting = m_waiting.size(); waiting-- > 0;)
        bindWaiting(m_waiting.begin() + static_cast<std::ptrdiff_t>(waiting));
}

void SocketBindings::rebindAll(Clock::time_point now)
{
    const std::vector<std::string> endpoints(m_bound.begin(), m_bound.end());
    for (const std::string& endpoint: endpoints)
    {
        try
        {
            m_socket.unbind(resolvedWildcard(endpoint));
        }
        catch (const zmq::error_t&)
        {
            // Not bound after all: bound below like the others.
        }
        m_bound.erase(endpoint);
    }
    for (const std::string& endpoint: endpoints)
    {
        const auto deadline = Clock::now() + kRebindTime;
        while (tryBind(endpoint) && Clock::now() < deadline)
            std::this_thread::sleep_for(kRebindPause);
        if (listensOn(endpoint))
            logBound(endpoint);
        else
            bind(endpoint, now);
    }
}

std::optional<ZeromqFailure> SocketBindings::tryBind(const std::string& endpoint)
{
    if (!hasBindablePort(endpoint))
        return ZeromqFailure{kBindErrorLabel, zmq::error_t(EINVAL)};
    if (!hasDescriptorHeadroom(kDescriptorsPerBind))
        return ZeromqFailure{kBindErrorLabel, zmq::error_t(EMFILE)};
    try
    {
        zeromqStep(kBindErrorLabel, [&] { m_socket.bind(endpoint); });
        m_bound.insert(endpoint);
        return std::nullopt;
    }
    catch (const ZeromqFailure& failure)
    {
        return failure;
    }
}

void SocketBindings::bindWaiting(std::vector<std::string>::iterator waiting)
{
    if (tryBind(*waiting))
        return;
    logBound(*waiting);
    if (m_episodes.boundAgain)
        m_episodes.boundAgain(*waiting);
    m_waiting.erase(waiting);
}

void SocketBindings::logBound(const std::string& endpoint) const
{
    m_log.line(kBindLabel, endpoint);
}

} // namespace nx::vms_server_plugins::analytics::sample
