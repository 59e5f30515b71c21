#pragma once

#include <cstdint>
#include <optional>

#include <zmq.hpp>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * A socket monitor's event, from the first frame of its message: the event (ZMQ_EVENT_ACCEPTED,
 * ...) and its value (for most, the connection's descriptor). The second frame, the endpoint,
 * is the reader's to take. Any thread.
 */
struct MonitorEvent
{
    std::uint16_t event = 0;
    std::uint32_t value = 0;
};

/** Nothing when the frame is not the 6 bytes of an event. */
std::optional<MonitorEvent> monitorEvent(const zmq::message_t& firstFrame);

} // namespace nx::vms_server_plugins::analytics::sample
