#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <device_agent/camera_core.h>
#include <device_agent/camera_output.h>

#include "recorded_packets.h"
#include "settable_camera.h"

namespace korvalith::test {

/**
 * A camera as its subscription loop sees it, without the rest of a device agent: its core, whose
 * settings and frame time the test sets while the loop runs, and the pushed packets, the log
 * lines, the diagnostic events ("caption: description") and the renewals of the track base,
 * recorded.
 */
class LoopCamera: public nx::vms_server_plugins::analytics::sample::CameraOutput
{
public:
    using DeviceSettings = nx::vms_server_plugins::analytics::sample::DeviceSettings;

    static constexpr const char* kCameraId = "{5E1F0A00-0000-4000-8000-000000000001}";

    /** With a video frame at SettableCamera::kFrameTimeUs, unless `withVideo` is false. */
    explicit LoopCamera(const std::string& cameraId = kCameraId, bool withVideo = true);

    void pushMetadataPacket(nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket> packet) override;
    void printLine(std::string_view text) override;
    void pushDiagnosticEvent(Level level, std::string caption, std::string description) override;

    /** Delivers the settings in effect as `change` edits them, as the server would. */
    void changeSettings(const std::function<void(DeviceSettings&)>& change);

    std::vector<std::string> events() const;
    bool waitForEvents(std::size_t count, std::chrono::milliseconds timeout) const;

    std::vector<std::string> lines() const;
    bool waitForLine(const std::string& line, std::chrono::milliseconds timeout) const;

    /** Waits until the track base has been renewed at least this often. */
    bool waitForRenewals(int count, std::chrono::milliseconds timeout) const;
    int renewals() const;

    RecordedPackets packets;

private:
    /** Tracks with the fixed track base, whose every renewal is counted here. */
    nx::vms_server_plugins::analytics::sample::CameraTracks countingTracks();

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    std::vector<std::string> m_events;
    int m_renewals = 0;

public:
    /** Last: it writes to the records above. */
    nx::vms_server_plugins::analytics::sample::CameraCore core;
};

} // namespace korvalith::test
