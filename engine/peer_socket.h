#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The few calls that the ingest guard makes on a connection's own descriptor, which ZeroMQ's I/O
 * thread owns. A descriptor number told by a socket monitor may have been closed and given to
 * something else since: each call first checks that it is still a TCP connection accepted on
 * the given local port, and does nothing otherwise. For the relay thread.
 */
namespace peer_socket {

/** The peer's address ("10.0.0.7", "fd00::7"), or nothing when the descriptor fails the check. */
std::optional<std::string> peerAddress(std::intptr_t descriptor, int localPort);

/**
 * Shuts the connection down both ways, so that ZeroMQ's I/O thread sees it end and closes it
 * itself; nothing when it fails the check. The descriptor stays ZeroMQ's.
 */
bool shutDown(std::intptr_t descriptor, int localPort);

} // namespace peer_socket

} // namespace nx::vms_server_plugins::analytics::sample
