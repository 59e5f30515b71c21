/*
 * Windows are fixed, not sliding, so lines close to both sides of a boundary can together exceed
 * the limit of one window.
 */
#include "exception_line_limit.h"

namespace nx::vms_server_plugins::analytics::sample {

bool ExceptionLineLimit::admit(Clock::time_point now)
{
    if (!m_windowOpen || now - m_windowStart >= kWindow)
    {
        m_windowOpen = true;
        m_windowStart = now;
        m_written = 0;
    }
    if (m_written < m_linesPerWindow)
    {
        ++m_written;
        return true;
    }
    ++m_leftOut;
    return false;
}

std::size_t ExceptionLineLimit::takeLeftOut(Clock::time_point now)
{
    // A count above 0 means admit() has opened a window, so m_windowStart is set.
    if (m_leftOut == 0 || now - m_windowStart < kWindow)
        return 0;
    return takeAllLeftOut();
}

std::size_t ExceptionLineLimit::takeAllLeftOut()
{
    const std::size_t leftOut = m_leftOut;
    m_leftOut = 0;
    return leftOut;
}

} // namespace nx::vms_server_plugins::analytics::sample
