/*
 * Sets up exclusive use of the listening port and turns the last socket error into text, over a
 * pair of helpers that hide errno and WSAGetLastError(). clearSocketFailure() has to run before
 * the socket calls and listenFailure() right after them on the same thread, as the error is kept
 * per thread.
 */
#include "view_listen_socket.h"

#include <tools/korvalith/common/system_error_text.h>

#if defined(_WIN32)
    #include <winsock2.h>
#else
    #include <cerrno>

    #include <sys/socket.h>
#endif

namespace korvalith::tool {

namespace {

constexpr const char* kAddressInUse =
    "another program listens there; choose another port with --listen ADDR:PORT";
constexpr const char* kUnusable = "the address cannot be used";

#if defined(_WIN32)
constexpr int kAddressInUseCode = WSAEADDRINUSE;
int lastSocketError() { return ::WSAGetLastError(); }
void setLastSocketError(int error) { ::WSASetLastError(error); }
#else
constexpr int kAddressInUseCode = EADDRINUSE;
int lastSocketError() { return errno; }
void setLastSocketError(int error) { errno = error; }
#endif

} // namespace

void listenAlone(SocketHandle socket)
{
#if defined(_WIN32)
    const BOOL yes = TRUE;
    ::setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
        reinterpret_cast<const char*>(&yes), sizeof(yes));
#else
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
#endif
}

void clearSocketFailure()
{
    // Needed because a successful socket call leaves an earlier error in place.
    setLastSocketError(0);
}

std::string listenFailure()
{
    const int error = lastSocketError();
    if (error == kAddressInUseCode)
        return kAddressInUse;
    // Zero means that no socket call set an error, so only the general text fits.
    return error != 0 ? systemErrorText(static_cast<unsigned long>(error)) : kUnusable;
}

} // namespace korvalith::tool
