#include "view_socket.h"

#include <algorithm>
#include <climits>
#include <thread>

#include <winsock2.h>

namespace korvalith::tool::view_socket {

namespace {

/**
 * Windows limits a process to this many kernel handles, sockets and files together; the C
 * runtime's descriptors are not used for sockets.
 */
constexpr std::size_t kHandleLimit = std::size_t(1) << 24;

int milliseconds(std::chrono::milliseconds wait)
{
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, INT_MAX));
}

int chunk(std::size_t size)
{
    return static_cast<int>(std::min<std::size_t>(size, INT_MAX));
}

void setNonBlockingSocket(Socket socket)
{
    u_long yes = 1;
    ::ioctlsocket(socket, FIONBIO, &yes);
}

} // namespace

void listenAlone(Socket listening)
{
    const BOOL yes = TRUE;
    ::setsockopt(listening, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof(yes));
}

void queueConnectionBursts(Socket listening)
{
    ::listen(listening, kListenBacklog);
}

void setNonBlocking(Socket listening)
{
    setNonBlockingSocket(listening);
}

Accepted accept(Socket listening)
{
    Accepted accepted;
    accepted.socket = ::accept(listening, nullptr, nullptr);
    if (accepted.socket == kNoSocket)
    {
        const int error = ::WSAGetLastError();
        accepted.outOfDescriptors = error == WSAEMFILE || error == WSAENOBUFS;
        return accepted;
    }
    // As receive() and send() have no flag that keeps one call from waiting. (A socket accepted
    // from a non-blocking one is non-blocking already; said here so as not to rely on it.)
    setNonBlockingSocket(accepted.socket);
    return accepted;
}

std::vector<bool> waitReadable(const std::vector<Socket>& sockets, std::chrono::milliseconds wait)
{
    std::vector<bool> readable(sockets.size(), false);
    // WSAPoll refuses an empty list.
    if (sockets.empty())
    {
        std::this_thread::sleep_for(wait);
        return readable;
    }
    std::vector<WSAPOLLFD> items;
    items.reserve(sockets.size());
    for (const auto socket: sockets)
        items.push_back({socket, POLLRDNORM, 0});
    if (::WSAPoll(items.data(), static_cast<ULONG>(items.size()), milliseconds(wait)) <= 0)
        return readable;
    for (std::size_t i = 0; i < items.size(); ++i)
        readable[i] = (items[i].revents & (POLLRDNORM | POLLHUP | POLLERR)) != 0;
    return readable;
}

bool waitWritable(Socket socket, std::chrono::milliseconds wait)
{
    WSAPOLLFD item{socket, POLLWRNORM, 0};
    return ::WSAPoll(&item, 1, milliseconds(wait)) > 0 && (item.revents & POLLWRNORM) != 0
        && (item.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
}

Received receive(Socket socket, char* data, std::size_t size)
{
    for (;;)
    {
        const int received = ::recv(socket, data, chunk(size), 0);
        if (received > 0)
            return {static_cast<std::size_t>(received), false};
        if (received == 0)
            return {0, true};
        const int error = ::WSAGetLastError();
        if (error == WSAEINTR)
            continue;
        return {0, error != WSAEWOULDBLOCK};
    }
}

/** Winsock raises no signal for a closed connection: the call fails. */
std::optional<std::size_t> send(Socket socket, const char* data, std::size_t size)
{
    for (;;)
    {
        const int sent = ::send(socket, data, chunk(size), 0);
        if (sent >= 0)
            return static_cast<std::size_t>(sent);
        const int error = ::WSAGetLastError();
        if (error == WSAEINTR)
            continue;
        if (error == WSAEWOULDBLOCK)
            return 0;
        return std::nullopt;
    }
}

void close(Socket socket)
{
    ::shutdown(socket, SD_BOTH);
    ::closesocket(socket);
}

std::size_t descriptorLimit()
{
    return kHandleLimit;
}

} // namespace korvalith::tool::view_socket
