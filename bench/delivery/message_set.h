#pragma once

#include <string>
#include <vector>

#include <common/bench_message.h>

namespace korvalith::bench {

/**
 * The appliance messages of JSON Lines files, in file order, that the handler sees arrive: events
 * that name objects (their object packet carries the marker) and meta messages with annotations
 * (their one object packet). Comment lines and other messages are left out. Throws
 * std::runtime_error when a file cannot be read or the set has no event.
 */
std::vector<std::string> readDeliveredMessages(const std::vector<std::string>& paths);

/**
 * Each camera's sequence: every message of the set re-addressed to the camera, the events marked,
 * in the order of the set.
 */
std::vector<std::vector<StampedMessage>> cameraSequences(const std::vector<std::string>& messages,
    int cameras);

} // namespace korvalith::bench
