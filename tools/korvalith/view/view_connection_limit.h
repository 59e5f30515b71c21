#pragma once

#include <cstddef>
#include <mutex>

namespace korvalith::tool {

/**
 * How many connections the page's server has open at once: those still sending their request and
 * those being answered (the pages' streams among them). Kept well below the process's descriptor
 * limit, so that the plugin, which shares it, can always make its own sockets.
 */
class ConnectionLimit
{
public:
    /** A quarter of the descriptors at most, and never more than kMaxConnections. */
    static constexpr std::size_t kMaxConnections = 256;
    static std::size_t forDescriptorLimit(std::size_t descriptors);

    explicit ConnectionLimit(std::size_t limit);

    /** Takes one place; false when all are taken. */
    bool open();
    void close();
    std::size_t openNow() const;
    std::size_t limit() const { return m_limit; }

private:
    const std::size_t m_limit;
    mutable std::mutex m_mutex;
    std::size_t m_open = 0;
};

} // namespace korvalith::tool
