#pragma once

#include <string>

namespace korvalith::test {

// Ports that nothing holds just now, for the tests that start engines beside others: the system's
// pick for a listener bound to port 0, given back at once. Any thread may call them. Each throws
// zmq::error_t when the system has none.

/** A TCP port free on every interface (0.0.0.0), for an engine's ingest port. */
int freeIngestPort();

/** "tcp://127.0.0.1:PORT" on a free port, for an engine's endpoint of outside subscribers. */
std::string freeLoopbackEndpoint();

} // namespace korvalith::test
