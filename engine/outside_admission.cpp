/*
 * Follows an outside subscriber from a handshake place, held only as a time, to a topic set kept
 * under its connection's descriptor. Places and topic sets together count against the subscriber
 * bound, so a first subscription turns one into the other without changing the sum. Refusals
 * gather in counters that the log line reports and resets.
 */
#include "outside_admission.h"

namespace nx::vms_server_plugins::analytics::sample {

bool OutsideAdmission::admit(Clock::time_point now)
{
    forgetStaleAdmissions(now);
    // Stale places are gone by now: with a bound of 8, six subscribers and two fresh places refuse
    // this handshake, but one place 5000 ms old would have made room.
    if (subscribers() >= m_bounds.maxSubscribers)
    {
        ++m_refusedSubscribers;
        return false;
    }
    m_admitted.push_back(now);
    return true;
}

void OutsideAdmission::accepted(int descriptor)
{
    m_accepted.insert(descriptor);
}

void OutsideAdmission::closed(int descriptor)
{
    // The system reuses descriptor numbers, so all three records go together; otherwise a new
    // connection would inherit old topics or refusals.
    m_accepted.erase(descriptor);
    m_connections.erase(descriptor);
    m_refusedOf.erase(descriptor);
}

bool OutsideAdmission::subscription(int descriptor, bool subscribe, std::string_view topic)
{
    if (m_accepted.count(descriptor) == 0)
        return false;
    auto subscriber = m_connections.find(descriptor);
    if (subscriber == m_connections.end())
    {
        // A place carries no descriptor, so the oldest one is used up, whichever handshake it came
        // from.
        if (!m_admitted.empty())
            m_admitted.pop_front();
        else if (m_connections.size() >= m_bounds.maxSubscribers) //< its place went with the timeout
        {
            ++m_refusedSubscriptions;
            return false;
        }
        subscriber = m_connections.try_emplace(descriptor).first;
    }
    auto& topics = subscriber->second;
    const auto held = topics.find(topic);
    if (!subscribe)
    {
        if (held == topics.end())
            return false;
        topics.erase(held);
        return true;
    }
    // A repeated topic takes no new entry, so it passes even at the bound.
    if (held != topics.end())
        return true;
    if (topics.size() >= m_bounds.maxSubscriptionsPerConnection)
    {
        ++m_refusedSubscriptions;
        ++m_refusedOf[descriptor];
        return false;
    }
    topics.emplace(topic);
    return true;
}

bool OutsideAdmission::takeFlooding(int descriptor)
{
    const auto refused = m_refusedOf.find(descriptor);
    // With the default of 256, the 257th counted refusal is the first to get past this test.
    if (refused == m_refusedOf.end() || refused->second <= m_bounds.maxRefusedSubscriptionsPerConnection)
        return false;
    closed(descriptor);
    ++m_closedConnections;
    return true;
}

std::optional<std::string> OutsideAdmission::refusalsDue(Clock::time_point now)
{
    if (now < m_nextLine || (m_refusedSubscribers == 0 && m_refusedSubscriptions == 0 && m_closedConnections == 0))
        return std::nullopt;
    m_nextLine = now + kLineInterval;
    std::string line = std::to_string(m_refusedSubscribers) + " subscriber(s) past "
        + std::to_string(m_bounds.maxSubscribers) + " at a time, " + std::to_string(m_refusedSubscriptions)
        + " subscription(s) past " + std::to_string(m_bounds.maxSubscriptionsPerConnection) + " per connection";
    if (m_closedConnections != 0)
    {
        line += ", " + std::to_string(m_closedConnections) + " connection(s) closed past "
            + std::to_string(m_bounds.maxRefusedSubscriptionsPerConnection) + " refused subscriptions";
    }
    m_refusedSubscribers = 0;
    m_refusedSubscriptions = 0;
    m_closedConnections = 0;
    return line;
}

void OutsideAdmission::forgetStaleAdmissions(Clock::time_point now)
{
    // Places are queued in order of admission, so the first fresh one ends the scan.
    while (!m_admitted.empty() && now - m_admitted.front() >= m_bounds.handshakeTimeout)
        m_admitted.pop_front();
}

} // namespace nx::vms_server_plugins::analytics::sample
