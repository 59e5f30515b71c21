/*
 * Counts places behind one mutex, so connections may end on any thread; each successful open()
 * needs exactly one close().
 */
#include "view_connection_limit.h"

#include <algorithm>

namespace korvalith::tool {

std::size_t ConnectionLimit::forDescriptorLimit(std::size_t descriptors)
{
    // 400 descriptors give 100 and 4096 give 256; 3 give 1, as 3 / 4 is 0.
    return std::max<std::size_t>(1, std::min(kMaxConnections, descriptors / 4));
}

ConnectionLimit::ConnectionLimit(std::size_t limit): m_limit(limit)
{
}

bool ConnectionLimit::open()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_open >= m_limit)
        return false;
    ++m_open;
    return true;
}

void ConnectionLimit::close()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_open > 0)
        --m_open;
}

std::size_t ConnectionLimit::openNow() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

} // namespace korvalith::tool
