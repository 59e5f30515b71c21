#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <loop_kit/diagnostic_limit.h>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The messages that the relay drops for a camera because the camera's in-process queue is full,
 * counted per camera so that none vanishes unseen: each camera's drops make at most one event a
 * minute (DiagnosticLimit), the first at once, each later one standing for the drops since the
 * last; the relay's log line, once a minute, takes all of them since the line before.
 *
 * A camera is named by its id as its messages have it (without braces). For the relay thread
 * alone, through EngineDiagnostics; the caller passes the time.
 */
class QueueDrops
{
public:
    using Clock = std::chrono::steady_clock;

    /** One camera's drops since its last event. */
    struct Drops
    {
        std::string cameraId;
        std::size_t count = 0;
    };

    /** Counts one dropped message: the camera's event to send now, or nothing while its minute runs. */
    std::optional<Drops> dropped(std::string_view cameraId, Clock::time_point now);

    /** The events of the cameras whose minute is over and that have dropped since their last one. */
    std::vector<Drops> takeDue(Clock::time_point now);

    /** Each camera's drops since the last call, in the order of their ids; empty when none. */
    std::vector<Drops> takeSinceLastLine();

private:
    enum class Kind { queueFull, count };

    /** The limit wants a detail; the camera is the map's key. */
    struct NoDetail {};

    using Limit = DiagnosticLimit<Kind, static_cast<std::size_t>(Kind::count), NoDetail>;

    struct Camera
    {
        Limit limit;
        std::size_t sinceLastLine = 0;
    };

    std::map<std::string, Camera, std::less<>> m_cameras;
};

} // namespace nx::vms_server_plugins::analytics::sample
