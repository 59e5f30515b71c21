/*
 * Records what a camera core puts out, so that a test on one thread can wait for what a loop does
 * on another. Log lines, diagnostic events and track base renewals share one mutex and one
 * condition variable: their recorders notify under the lock, and each wait checks its own
 * condition again. Packets go to a record of their own.
 */
#include "loop_camera.h"

#include <algorithm>
#include <utility>

namespace korvalith::test {

using namespace nx::vms_server_plugins::analytics::sample;

// core is declared last, so the mutex and the counter that countingTracks() reaches through this
// exist before a base is drawn.
LoopCamera::LoopCamera(const std::string& cameraId, bool withVideo):
    core(cameraId, countingTracks(), *this)
{
    if (withVideo)
        core.videoFrameArrived(SettableCamera::kFrameTimeUs);
}

void LoopCamera::changeSettings(const std::function<void(DeviceSettings&)>& change)
{
    // The change edits a copy, so the core gets all edits in one setSettings() call and untouched
    // fields keep their values.
    DeviceSettings settings = core.settings();
    change(settings);
    core.setSettings(settings);
}

void LoopCamera::pushMetadataPacket(nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket> packet)
{
    packets.add(packet.get());
}

void LoopCamera::printLine(std::string_view text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.emplace_back(text);
    m_changed.notify_all();
}

void LoopCamera::pushDiagnosticEvent(Level /*level*/, std::string caption, std::string description)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back(caption + ": " + description);
    m_changed.notify_all();
}

std::vector<std::string> LoopCamera::events() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

bool LoopCamera::waitForEvents(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Counts from construction, not from the call, so events already there satisfy it. False means
    // that the time ran out first.
    return m_changed.wait_for(lock, timeout, [&] { return m_events.size() >= count; });
}

CameraTracks LoopCamera::countingTracks()
{
    // Three draws count as two renewals. Each returns the same base, so a renewal shows in the
    // count and not in the base.
    return CameraTracks(SettableCamera::kCounterTrack,
        [this, first = true]() mutable
        {
            // The first draw is the tracks' own start, not a renewal.
            if (!std::exchange(first, false))
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_renewals;
                m_changed.notify_all();
            }
            return std::string(SettableCamera::kTrackBase);
        });
}

std::vector<std::string> LoopCamera::lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

bool LoopCamera::waitForLine(const std::string& line, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout,
        [&] { return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end(); });
}

bool LoopCamera::waitForRenewals(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_renewals >= count; });
}

int LoopCamera::renewals() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_renewals;
}

} // namespace korvalith::test
