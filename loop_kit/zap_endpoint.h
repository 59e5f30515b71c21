#pragma once

namespace nx::vms_server_plugins::analytics::sample {

/**
 * Where ZeroMQ asks a context's ZAP handler about each handshake of a socket that has a ZAP
 * domain: one handler per context, whoever binds this in-process endpoint. The relay's ingest
 * guard and the outside publisher each bind it in their own context, as may a test that plays the
 * handler.
 */
inline constexpr const char* kZapEndpoint = "inproc://zeromq.zap.01";

} // namespace nx::vms_server_plugins::analytics::sample
