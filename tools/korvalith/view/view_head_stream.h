#pragma once

#include <chrono>
#include <string>

#include <httplib.h>

#include "view_socket.h"

namespace korvalith::tool {

/**
 * One connection as httplib answers it: reading gives the request head that ConnectionReader has
 * read and checked, then the end of the stream (so that nothing else of the client is ever read);
 * writing goes to the socket, waiting at most writeWait for room each time.
 */
class HeadStream: public httplib::Stream
{
public:
    HeadStream(view_socket::Socket socket, std::string head, std::chrono::milliseconds writeWait);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* data, size_t size) override;
    ssize_t write(const char* data, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_socket; }

    /** Writes all of it, or gives up (false) once the client took nothing for writeWait. */
    bool writeAll(const std::string& text);

private:
    const view_socket::Socket m_socket;
    const std::string m_head;
    std::size_t m_read = 0;
    const std::chrono::milliseconds m_writeWait;
};

} // namespace korvalith::tool
