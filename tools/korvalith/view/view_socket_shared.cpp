// The calls of view_socket.h that POSIX sockets and Winsock make alike, but for the name of the
// last error and the type of an address length.
#include "view_socket.h"

#include <cstdlib>

#if defined(_WIN32)
    #include <winsock2.h>
    #include <ws2tcpip.h>
#else
    #include <cerrno>

    #include <netdb.h>
    #include <sys/socket.h>
#endif

#include <tools/korvalith/common/system_error_text.h>

namespace korvalith::tool::view_socket {

namespace {

#if defined(_WIN32)
using AddressLength = int;
constexpr int kAddressInUse = WSAEADDRINUSE;
int lastError() { return ::WSAGetLastError(); }
void setLastError(int error) { ::WSASetLastError(error); }
#else
using AddressLength = socklen_t;
constexpr int kAddressInUse = EADDRINUSE;
int lastError() { return errno; }
void setLastError(int error) { errno = error; }
#endif

// Turns a socket address into numeric text and a port number. Without the numeric flags
// getnameinfo() could ask a name server and hold up the caller.
void addressOf(const sockaddr_storage& address, AddressLength length, std::string& text, int& port)
{
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof(host), service,
            sizeof(service), NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    {
        // Both results are reset together, so no text is left beside a port of another address.
        text.clear();
        port = 0;
        return;
    }
    text = host;
    port = std::atoi(service);
}

} // namespace

void clearFailure()
{
    // Successful calls need not reset errno, so an old error would otherwise be reported as the
    // reason.
    setLastError(0);
}

std::string listenFailure()
{
    // Read first, before another call can overwrite it.
    const int error = lastError();
    if (error == kAddressInUse)
        return "another program listens there; choose another port with --listen ADDR:PORT";
    // An error of 0 means that no socket call failed since clearFailure(), so there is only a
    // general sentence to give.
    return error != 0 ? systemErrorText(static_cast<unsigned long>(error)) : "the address cannot be used";
}

void peerAddress(Socket socket, std::string& address, int& port)
{
    // Large enough for IPv4 and IPv6; length goes in as the room and comes out as the size used.
    sockaddr_storage storage{};
    AddressLength length = sizeof(storage);
    // When the call fails, as on a socket not connected, address and port keep the caller's
    // values.
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&storage), &length) == 0)
        addressOf(storage, length, address, port);
}

void localAddress(Socket socket, std::string& address, int& port)
{
    sockaddr_storage storage{};
    AddressLength length = sizeof(storage);
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&storage), &length) == 0)
        addressOf(storage, length, address, port);
}

} // namespace korvalith::tool::view_socket
