#pragma once

#include <optional>

namespace korvalith::test {

// TCP ports of this machine as a test or a benchmark needs them (POSIX only).

/**
 * A TCP port that nobody holds just now on any interface, 127.0.0.1 included: the system's pick
 * for a socket bound to port 0 of all interfaces. Throws std::system_error or std::runtime_error
 * when it has none.
 */
int freeTcpPort();

/**
 * Whether something listens on the TCP port of 127.0.0.1. Asked by connecting, never by binding,
 * so that the question cannot take the port away from a listener that is just starting.
 */
bool loopbackPortListening(int port);

/** The TCP connections of this network to or from one port (/proc/net/tcp, IPv4). */
struct TcpConnectionCounts
{
    /** Not yet closed: being set up, set up, or closing; a listening socket is none. */
    int open = 0;
    /**
     * Closed lately: in TIME_WAIT, which the side that closed first keeps for a minute. One that
     * was reset instead (closed with unread bytes) leaves nothing behind.
     */
    int closed = 0;
};

/** Nothing where the table cannot be read: with no descriptor left, say. */
std::optional<TcpConnectionCounts> tcpConnectionsOnPort(int port);

} // namespace korvalith::test
