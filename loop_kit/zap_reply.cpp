/*
 * Sends a ZAP verdict as one six-frame multipart message that repeats the request's id.
 */
#include "zap_reply.h"

#include <array>

#include <zmq_addon.hpp>

namespace nx::vms_server_plugins::analytics::sample {

void sendZapReply(zmq::socket_t& handler, std::string_view requestId, bool allowed, std::string_view refusal)
{
    // The frames only point at the caller's bytes, so requestId and refusal must outlive the send
    // below.
    const std::array<zmq::const_buffer, 6> reply = {
        zmq::str_buffer("1.0"),
        zmq::buffer(requestId),
        allowed ? zmq::str_buffer("200") : zmq::str_buffer("400"),
        allowed ? zmq::buffer(std::string_view("OK")) : zmq::buffer(refusal),
        zmq::const_buffer(), //< user id
        zmq::const_buffer(), //< metadata
    };
    (void) zmq::send_multipart(handler, reply);
}

} // namespace nx::vms_server_plugins::analytics::sample
