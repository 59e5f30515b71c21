/*
 * Joins a request head held in memory and a live socket into one httplib stream. Reads advance
 * m_read through the head and never touch the socket. Writes wait for room first, so a client that
 * stalls ends in an error after m_writeWait.
 */
#include "view_head_stream.h"

#include <algorithm>
#include <cstring>

namespace korvalith::tool {

HeadStream::HeadStream(view_socket::Socket socket, std::string head, std::chrono::milliseconds writeWait):
    m_socket(socket), m_head(std::move(head)), m_writeWait(writeWait)
{
}

bool HeadStream::is_readable() const
{
    return m_read < m_head.size();
}

bool HeadStream::is_writable() const
{
    return view_socket::waitWritable(m_socket, m_writeWait);
}

ssize_t HeadStream::read(char* data, size_t size)
{
    // A head of 100 bytes read in pieces of 64 gives 64, then 36, then 0, the end of the stream.
    const std::size_t count = std::min(size, m_head.size() - m_read);
    std::memcpy(data, m_head.data() + m_read, count);
    m_read += count;
    return static_cast<ssize_t>(count);
}

ssize_t HeadStream::write(const char* data, size_t size)
{
    // httplib writes again while a call returns 0 or more: a client that takes nothing is an error.
    if (!view_socket::waitWritable(m_socket, m_writeWait))
        return -1;
    const auto sent = view_socket::send(m_socket, data, size);
    return sent ? static_cast<ssize_t>(*sent) : -1;
}

void HeadStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    view_socket::peerAddress(m_socket, ip, port);
}

void HeadStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    view_socket::localAddress(m_socket, ip, port);
}

bool HeadStream::writeAll(const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size())
    {
        const ssize_t sent = write(text.data() + written, text.size() - written);
        if (sent < 0)
            return false;
        // A send may take only part of the text; the next one starts at the first byte not yet
        // taken.
        written += static_cast<std::size_t>(sent);
    }
    return true;
}

} // namespace korvalith::tool
