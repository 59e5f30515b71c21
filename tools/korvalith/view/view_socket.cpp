/*
 * Wraps the POSIX socket calls so that callers get plain results instead of errno. Reads and
 * writes pass MSG_DONTWAIT, whatever mode the socket is in, so waiting is left to waitReadable()
 * and waitWritable(), which use poll(). A call that would block yields zero bytes, kept apart from
 * an end or an error.
 */
#include "view_socket.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvalith::tool::view_socket {

namespace {

int milliseconds(std::chrono::milliseconds wait)
{
    // Capped because a plain cast could turn negative, which poll() takes as no time limit:
    // 3,000,000,000 ms becomes 2,147,483,647.
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(wait.count(), std::numeric_limits<int>::max()));
}

} // namespace

void listenAlone(Socket listening)
{
    const int yes = 1;
    ::setsockopt(listening, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

void queueConnectionBursts(Socket listening)
{
    ::listen(listening, kListenBacklog);
}

void setNonBlocking(Socket listening)
{
    const int flags = ::fcntl(listening, F_GETFL, 0);
    if (flags >= 0)
        ::fcntl(listening, F_SETFL, flags | O_NONBLOCK);
}

Accepted accept(Socket listening)
{
    Accepted accepted;
    accepted.socket = ::accept(listening, nullptr, nullptr);
    // Other failures, EAGAIN among them, leave outOfDescriptors false and read as no connection.
    if (accepted.socket == kNoSocket)
        accepted.outOfDescriptors = errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM;
    return accepted;
}

std::vector<bool> waitReadable(const std::vector<Socket>& sockets, std::chrono::milliseconds wait)
{
    std::vector<pollfd> items;
    items.reserve(sockets.size());
    for (const auto socket: sockets)
        items.push_back({socket, POLLIN, 0});
    std::vector<bool> readable(sockets.size(), false);
    // A timeout and a failed poll(), a signal included, both report nothing readable, so this may
    // return before `wait` is over.
    if (::poll(items.data(), items.size(), milliseconds(wait)) <= 0)
        return readable;
    // A hangup or error counts as readable, so that the next receive() finds the end.
    for (std::size_t i = 0; i < items.size(); ++i)
        readable[i] = (items[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    return readable;
}

bool waitWritable(Socket socket, std::chrono::milliseconds wait)
{
    pollfd item{socket, POLLOUT, 0};
    return ::poll(&item, 1, milliseconds(wait)) > 0 && (item.revents & POLLOUT) != 0
        && (item.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
}

Received receive(Socket socket, char* data, std::size_t size)
{
    for (;;)
    {
        const ssize_t received = ::recv(socket, data, size, MSG_DONTWAIT);
        if (received > 0)
            return {static_cast<std::size_t>(received), false};
        if (received == 0)
            return {0, true};
        if (errno == EINTR)
            continue;
        // Nothing to read yet is not an end; other errors are.
        return {0, errno != EAGAIN && errno != EWOULDBLOCK};
    }
}

std::optional<std::size_t> send(Socket socket, const char* data, std::size_t size)
{
    for (;;)
    {
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0)
            return static_cast<std::size_t>(sent);
        if (errno == EINTR)
            continue;
        // A full send buffer gives 0, not nullopt: the connection still stands, and waitWritable()
        // tells when to go on.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        return std::nullopt;
    }
}

void close(Socket socket)
{
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
}

std::size_t descriptorLimit()
{
    // The soft limit, which is the one enforced; 1024 stands in when it is unlimited or
    // unreadable.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1024;
    return static_cast<std::size_t>(limit.rlim_cur);
}

} // namespace korvalith::tool::view_socket
