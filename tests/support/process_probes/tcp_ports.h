#pragma once

#include <optional>

namespace korvalith::test {

// TCP ports of this machine as a test or a benchmark watches them: who listens, and the
// connections of a port (POSIX only). A free port is free_ports.h's, for every platform.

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
