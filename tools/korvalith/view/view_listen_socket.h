#pragma once

#include <cstdint>
#include <string>

namespace korvalith::tool {

// The little of the page's listening socket that differs between POSIX sockets and Winsock; the
// rest is httplib's.
#if defined(_WIN32)
using SocketHandle = std::uintptr_t; //< SOCKET, as httplib's socket_t
#else
using SocketHandle = int;
#endif

// One listener per port: a restart binds at once while the connections of the last run linger,
// but no second process can listen on a port that one holds. POSIX: SO_REUSEADDR only, as httplib's
// default less SO_REUSEPORT. Winsock: SO_EXCLUSIVEADDRUSE only, as there SO_REUSEADDR would let a
// second socket take the port, and lingering connections never block a listener.
void listenAlone(SocketHandle socket);

// Forgets the failure of the last socket call of this thread, so that listenFailure() tells
// whether the calls since then failed.
void clearSocketFailure();

// Why the socket calls since clearSocketFailure() failed to listen: a sentence for the user, the
// advice to choose another port when another program holds it.
std::string listenFailure();

} // namespace korvalith::tool
