#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <httplib.h>

namespace korvalith::tool::view_socket {

// The few socket calls of the page's server that are not the same everywhere: view_socket.cpp for
// POSIX, view_socket_winsock.cpp for Windows, view_socket_shared.cpp what both make alike. Sockets
// are httplib's socket_t.

using Socket = socket_t;
inline constexpr Socket kNoSocket = INVALID_SOCKET;

/**
 * For the listening socket: one listener per port. A restart binds at once while the connections
 * of the last run linger, but no second process can listen on a port that one holds. POSIX:
 * SO_REUSEADDR only (httplib's default less SO_REUSEPORT). Winsock: SO_EXCLUSIVEADDRUSE only, as
 * there SO_REUSEADDR would let a second socket take the port (and lingering connections never
 * block a listener).
 */
void listenAlone(Socket listening);
/** Forgets the last socket failure of this thread, so that listenFailure() tells of the calls since. */
void clearFailure();
/**
 * Why the socket calls since clearFailure() could not listen: a sentence for the user, advice to
 * choose another port when another program listens there.
 */
std::string listenFailure();

/** Lets accept() on the listening socket return at once when no connection waits. */
void setNonBlocking(Socket listening);

/** How many connections the system holds for the server until it accepts them. */
inline constexpr int kListenBacklog = 1024;

/**
 * Listens again with a queue of kListenBacklog (the system may cap it), where httplib listens with
 * one of 5: a burst of connects, a flood among them, overflows that at once, and a page's connect
 * that finds it full waits a second for its retry. Winsock keeps the queue of the first listen.
 */
void queueConnectionBursts(Socket listening);

/**
 * One waiting connection, or none; outOfDescriptors when the process may open no more of them
 * (the connection then stays in the backlog).
 */
struct Accepted
{
    Socket socket = kNoSocket;
    bool outOfDescriptors = false;
};
Accepted accept(Socket listening);

/**
 * Waits at most `wait` for any of `sockets` to have input (or to be closed by the far end):
 * readable[i] for each. The list may be empty (a plain wait).
 */
std::vector<bool> waitReadable(const std::vector<Socket>& sockets, std::chrono::milliseconds wait);
bool waitWritable(Socket socket, std::chrono::milliseconds wait);

/**
 * What one call reads without waiting: the bytes (0: none yet), or ended at the end of the stream
 * or on an error.
 */
struct Received
{
    std::size_t bytes = 0;
    bool ended = false;
};
Received receive(Socket socket, char* data, std::size_t size);
/** What one call writes; nothing on an error. Never raises a signal for a closed connection. */
std::optional<std::size_t> send(Socket socket, const char* data, std::size_t size);

/** Shuts both directions and closes. */
void close(Socket socket);

/** The far end's or our own address, as text, and the port. */
void peerAddress(Socket socket, std::string& address, int& port);
void localAddress(Socket socket, std::string& address, int& port);

/** How many descriptors (sockets, files) the process may have open at once. */
std::size_t descriptorLimit();

} // namespace korvalith::tool::view_socket
