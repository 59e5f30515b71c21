#pragma once

#include <string>

namespace korvalith::test {

// Ports that nothing holds just now, for the tests and the benchmarks that start engines, hosts or
// tools beside others: the system's pick for a ZeroMQ listener bound to port 0, given back at
// once. The system picks at random, and may pick a port it picked a moment ago; these never give
// a port twice in one process, so that the ingest port and the loopback endpoint of one test, or
// of two tests in a row, never meet. Another process may still take the port before the caller
// binds it: what binds it must tell its failure (an engine logs it and tries again).
//
// Any thread may call them, on every platform. Each throws zmq::error_t when the system has no
// port left, std::runtime_error when it keeps giving ports that this process has given already.

/** A TCP port free on every interface (0.0.0.0, 127.0.0.1 among them): an ingest port, say. */
int freeTcpPort();

/** "tcp://127.0.0.1:PORT" on a free port, for an engine's endpoint of outside subscribers. */
std::string freeLoopbackEndpoint();

} // namespace korvalith::test
