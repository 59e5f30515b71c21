#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <loop_kit/log_sink.h>
#include <loop_kit/stoppable_thread.h>
#include <nx/sdk/analytics/helpers/consuming_device_agent.h>
#include <protocol/device_settings.h>
#include <translation/camera_readings.h>

#include "camera_diagnostics.h"
#include "diagnostic_sink.h"
#include "loopback_link.h"
#include "packet_sink.h"

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The plugin's object for one camera: declares the types it reports, keeps the camera's settings
 * and video time, and owns the subscription thread that turns the camera's appliance messages
 * into metadata packets.
 *
 * Its subscription loop reads its settings and video time afresh at each use, and hands it the
 * packets, log lines and diagnostic events of the camera's messages.
 */
class DeviceAgent:
    public nx::sdk::analytics::ConsumingDeviceAgent,
    public CameraReadings,
    public PacketSink,
    public LogSink,
    public DiagnosticSink
{
public:
    /**
     * Starts the subscription thread, whose socket lives in the link's context and subscribes at
     * the link's in-process endpoint: the agent hears its own engine and no one else. Throws
     * std::system_error if the thread cannot start.
     */
    DeviceAgent(const nx::sdk::IDeviceInfo* deviceInfo, std::shared_ptr<LoopbackLink> link);

    /** Stops and joins the subscription thread: within about a second plus the message in hand. */
    ~DeviceAgent() override;

    /** The prefix by which the camera's messages are selected. */
    const std::string& zeromqFilter() const { return m_zeromqFilter; }

    std::int32_t timeCorrection() const { return m_timeCorrection; }

    std::int64_t frameTimestampUs() const override { return m_frameTimestampUs; }
    bool enableMetadata() const override { return m_enableMetadata != 0; }
    bool skipNullFaceObject() const override { return m_skipNullFaceObject != 0; }
    bool skipNullPlateObject() const override { return m_skipNullPlateObject != 0; }
    bool showCounter() const override { return m_showCounter != 0; }
    bool enableDebugDump() const override { return m_enableDebugDump != 0; }

    void pushMetadataPacket(nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket> packet) override;
    void printLine(std::string_view text) override;
    void pushDiagnosticEvent(Level level, std::string caption, std::string description) override;

protected:
    std::string manifestString() const override;
    bool pushCompressedVideoFrame(const nx::sdk::analytics::ICompressedVideoPacket* videoFrame) override;
    bool pushUncompressedVideoFrame(
        const nx::sdk::analytics::IUncompressedVideoFrame* videoFrame) override;
    nx::sdk::Result<const nx::sdk::ISettingsResponse*> settingsReceived() override;

private:
    /** The camera's filter, with its log line: written before the subscription thread starts. */
    std::string announcedZeromqFilter() const;

    void threadFuncZeromqProcess(const std::atomic<bool>& stopRequested);
    void setFrameTimestamp(std::int64_t frameTimestampUs);

private:
    std::atomic<std::int64_t> m_frameTimestampUs{0};

    // Until the server delivers settings; each delivery replaces all six.
    static constexpr DeviceSettings kInitialSettings{};
    std::atomic<std::int32_t> m_enableMetadata{kInitialSettings.enableMetadata};
    std::atomic<std::int32_t> m_skipNullFaceObject{kInitialSettings.skipNullFaceObject};
    std::atomic<std::int32_t> m_skipNullPlateObject{kInitialSettings.skipNullPlateObject};
    std::atomic<std::int32_t> m_showCounter{kInitialSettings.showCounter};
    std::atomic<std::int32_t> m_enableDebugDump{kInitialSettings.enableDebugDump};
    std::atomic<std::int32_t> m_timeCorrection{kInitialSettings.timeCorrectionMs}; //< Milliseconds.

    const std::string m_zeromqFilter;
    CameraDiagnostics m_diagnostics; //< Only for the subscription thread.
    const std::shared_ptr<LoopbackLink> m_link; //< Kept while the thread may use its context.
    const CameraIds::Registration m_camera; //< Tells the engine's relay that this camera is served.
    StoppableThread m_thread; //< Last: see StoppableThread.
};

} // namespace nx::vms_server_plugins::analytics::sample
