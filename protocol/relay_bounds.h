#pragma once

#include <chrono>
#include <cstdint>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The bounds of the message path from the ingest port to a camera: what the relay and the device
 * agents set on their sockets, and what a raw relay built to compare with them must set too.
 */
namespace relay_bounds {

/** Bounds how late a stop request, a port change or an idle second is noticed. */
inline constexpr std::chrono::milliseconds kPollTimeout{1000};

/** Messages queued from one appliance connection before ZeroMQ stops reading from it. */
inline constexpr int kIngestReceiveHighWaterMark = 128;

/**
 * Messages the relay's publisher queues for one subscriber; beyond it the publisher drops for
 * that subscriber alone.
 */
inline constexpr int kPublisherSendHighWaterMark = 128;

/**
 * Messages a device agent's socket queues before the relay's queue for it fills. An in-process
 * pipe holds both ends' bounds: one camera holds at most 256 of the largest messages.
 */
inline constexpr int kAgentReceiveHighWaterMark = 128;

/** Nothing queued may hold up closing: the sockets go when their engine or agent goes. */
inline constexpr int kLinger = 0;

/**
 * A frame of a few hundred objects is about 100 KB: this leaves ten times that. A larger one from
 * outside would be held, copied and parsed whole by the relay and an agent: ZeroMQ drops it, and
 * the connection that sent it.
 */
inline constexpr std::int64_t kMaxIngestMessageBytes = 1024 * 1024;

} // namespace relay_bounds

} // namespace nx::vms_server_plugins::analytics::sample
