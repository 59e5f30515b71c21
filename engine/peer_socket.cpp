/*
 * Asks the system what a descriptor refers to now before acting on it, since its number may have
 * passed to another object. Both public calls go through verifiedPeer(), which checks socket type,
 * local port and peer in turn and gives up at the first mismatch. Nothing is cached, so each call
 * repeats the checks.
 */
#include "peer_socket.h"

#if defined(_WIN32)
    #include <winsock2.h>
    #include <ws2tcpip.h>
#else
    #include <arpa/inet.h>
    #include <netinet/in.h>
    #include <sys/socket.h>
#endif

namespace nx::vms_server_plugins::analytics::sample::peer_socket {

namespace {

#if defined(_WIN32)
using Descriptor = SOCKET;
constexpr int kBothWays = SD_BOTH;
#else
using Descriptor = int;
constexpr int kBothWays = SHUT_RDWR;
#endif

// Ports are stored in network byte order, hence ntohs(). The -1 for other address families lies
// outside 0 to 65535, so it cannot equal a real port.
int portOf(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

/** The peer of a TCP stream socket whose local port is this one, or nothing. */
std::optional<sockaddr_storage> verifiedPeer(std::intptr_t descriptor, int localPort)
{
    const auto socket = static_cast<Descriptor>(descriptor);
    int type = 0;
    socklen_t typeSize = sizeof type;
    // Fails for a descriptor that is closed or no longer a socket, and the type test turns away
    // datagram sockets.
    if (getsockopt(socket, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &typeSize) != 0
        || type != SOCK_STREAM)
    {
        return std::nullopt;
    }
    sockaddr_storage local{};
    socklen_t localSize = sizeof local;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localSize) != 0
        || portOf(local) != localPort)
    {
        return std::nullopt;
    }
    sockaddr_storage peer{};
    socklen_t peerSize = sizeof peer;
    // A listening socket has the same local port but no peer, so getpeername() fails on it and it
    // is left alone.
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 || portOf(peer) < 0)
        return std::nullopt;
    return peer;
}

} // namespace

std::optional<std::string> peerAddress(std::intptr_t descriptor, int localPort)
{
    auto peer = verifiedPeer(descriptor, localPort);
    if (!peer)
        return std::nullopt;
    // The IPv6 length also has room for the shorter IPv4 text.
    char text[INET6_ADDRSTRLEN] = {};
    // Not const: Winsock declares inet_ntop() with a pointer to mutable bytes.
    void* bytes = peer->ss_family == AF_INET
        ? static_cast<void*>(&reinterpret_cast<sockaddr_in&>(*peer).sin_addr)
        : static_cast<void*>(&reinterpret_cast<sockaddr_in6&>(*peer).sin6_addr);
    if (!inet_ntop(peer->ss_family, bytes, text, sizeof text))
        return std::nullopt;
    return std::string(text);
}

bool shutDown(std::intptr_t descriptor, int localPort)
{
    if (!verifiedPeer(descriptor, localPort))
        return false;
    // Ends traffic without releasing the descriptor, so its number cannot be reused until the
    // owner closes it.
    return shutdown(static_cast<Descriptor>(descriptor), kBothWays) == 0;
}

} // namespace nx::vms_server_plugins::analytics::sample::peer_socket
