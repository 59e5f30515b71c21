/*
 * Decodes the event frame by copying its two fields out in the machine's own byte order.
 */
#include "monitor_event.h"

#include <cstring>

namespace nx::vms_server_plugins::analytics::sample {

std::optional<MonitorEvent> monitorEvent(const zmq::message_t& firstFrame)
{
    MonitorEvent result;
    if (firstFrame.size() != sizeof result.event + sizeof result.value)
        return std::nullopt;
    const auto* const bytes = static_cast<const char*>(firstFrame.data());
    // Copied field by field: in the frame the value follows at offset 2, while the struct pads
    // before it.
    std::memcpy(&result.event, bytes, sizeof result.event);
    std::memcpy(&result.value, bytes + sizeof result.event, sizeof result.value);
    return result;
}

} // namespace nx::vms_server_plugins::analytics::sample
