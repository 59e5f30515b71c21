/*
 * Keeps two tallies per camera, one inside its limit for events and one for the log line, so
 * taking either leaves the other as it was.
 */
#include "queue_drops.h"

#include <utility>

namespace nx::vms_server_plugins::analytics::sample {

std::optional<QueueDrops::Drops> QueueDrops::dropped(std::string_view cameraId, Clock::time_point now)
{
    auto camera = m_cameras.find(cameraId);
    if (camera == m_cameras.end())
        camera = m_cameras.emplace(std::string(cameraId), Camera{}).first;
    // Counted before the limit is asked, so drops that raise no event still reach the log line.
    ++camera->second.sinceLastLine;
    if (const auto event = camera->second.limit.occurred(Kind::queueFull, {}, now))
        return Drops{camera->first, event->count};
    return std::nullopt;
}

std::vector<QueueDrops::Drops> QueueDrops::takeDue(Clock::time_point now)
{
    std::vector<Drops> due;
    for (auto& [cameraId, camera]: m_cameras)
    {
        for (const auto& event: camera.limit.takeDue(now))
            due.push_back({cameraId, event.count});
    }
    return due;
}

std::vector<QueueDrops::Drops> QueueDrops::takeSinceLastLine()
{
    std::vector<Drops> drops;
    for (auto& [cameraId, camera]: m_cameras)
    {
        // Reading resets the tally: after 5 drops one call reports 5, and the next omits the
        // camera unless it dropped again.
        if (camera.sinceLastLine != 0)
            drops.push_back({cameraId, std::exchange(camera.sinceLastLine, 0)});
    }
    return drops;
}

} // namespace nx::vms_server_plugins::analytics::sample
