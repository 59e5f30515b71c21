#pragma once

#include <string_view>

#include <zmq.hpp>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * Answers one ZAP request on the handler's socket (bound at kZapEndpoint): version "1.0", the
 * request's id, "200" and "OK" when the peer is let in, else "400" and the refusal's text, no user
 * id and no metadata. For the thread that serves the handler's socket; throws zmq::error_t as
 * cppzmq does.
 */
void sendZapReply(zmq::socket_t& handler, std::string_view requestId, bool allowed, std::string_view refusal);

} // namespace nx::vms_server_plugins::analytics::sample
