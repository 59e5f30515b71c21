#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <device_agent/camera_diagnostics.h>
#include <device_agent/diagnostic_sink.h>
#include <loop_kit/log_sink.h>
#include <device_agent/packet_sink.h>

#include "recorded_packets.h"
#include "settable_camera.h"

namespace korvalith::test {

/**
 * A camera as its subscription loop sees it, without the rest of a device agent: settings such as
 * the frame time and the debug dump switch that the test sets while the loop runs, and the pushed
 * packets, the log lines, the diagnostic events ("caption: description") and the renewals of the
 * track base, recorded.
 */
class LoopCamera:
    public SettableCamera,
    public nx::vms_server_plugins::analytics::sample::PacketSink,
    public nx::vms_server_plugins::analytics::sample::LogSink,
    public nx::vms_server_plugins::analytics::sample::DiagnosticSink
{
public:
    void pushMetadataPacket(nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket> packet) override;
    void printLine(std::string_view text) override;
    void pushDiagnosticEvent(Level level, std::string caption, std::string description) override;

    std::vector<std::string> events() const;
    bool waitForEvents(std::size_t count, std::chrono::milliseconds timeout) const;

    /** Tracks for the loop, with the fixed track base, whose every renewal is counted here. */
    nx::vms_server_plugins::analytics::sample::CameraTracks countingTracks();

    std::vector<std::string> lines() const;
    bool waitForLine(const std::string& line, std::chrono::milliseconds timeout) const;

    /** Waits until the track base has been renewed at least this often. */
    bool waitForRenewals(int count, std::chrono::milliseconds timeout) const;
    int renewals() const;

    RecordedPackets packets;
    nx::vms_server_plugins::analytics::sample::CameraDiagnostics diagnostics{
        "{5E1F0A00-0000-4000-8000-000000000001}", *this};

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    std::vector<std::string> m_events;
    int m_renewals = 0;
};

} // namespace korvalith::test
