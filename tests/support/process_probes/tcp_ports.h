#pragma once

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

} // namespace korvalith::test
