#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include <nx/sdk/analytics/helpers/consuming_device_agent.h>
#include <nx/sdk/uuid.h>
#include <translation/track_cache.h>
#include <translation/translation_context.h>

#include "exception_line_limit.h"

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The plugin's object for one camera: declares the types it reports, keeps the camera's settings
 * and video time, and owns the subscription thread that turns the camera's appliance messages
 * into metadata packets.
 *
 * It is the translations' context too: they read its settings and video time afresh at each use,
 * and push their packets through it.
 */
class DeviceAgent:
    public nx::sdk::analytics::ConsumingDeviceAgent,
    public TranslationContext
{
public:
    /** Starts the subscription thread; throws std::system_error if it cannot. */
    explicit DeviceAgent(const nx::sdk::IDeviceInfo* deviceInfo);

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
    const nx::sdk::Uuid& counterTrackId() const override { return m_counterTrackId; }

    /** Only for the subscription thread, the one thread that renews it. */
    const std::string& trackBaseUuid() const override { return m_trackBaseUuid; }

    /** Only for the subscription thread. */
    TrackCache& trackCache() override { return m_trackCache; }

    void pushMetadataPacket(nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket> packet) override;
    void printLine(std::string_view text) override;

    /** Only for the subscription thread: at most kExceptionLinesPerSecond lines a second. */
    void printExceptionLine(std::string_view text) override;

    /** Only for the subscription thread. */
    void reportLeftOutExceptionLines(bool final) override;

protected:
    std::string manifestString() const override;
    bool pushCompressedVideoFrame(const nx::sdk::analytics::ICompressedVideoPacket* videoFrame) override;
    bool pushUncompressedVideoFrame(
        const nx::sdk::analytics::IUncompressedVideoFrame* videoFrame) override;
    nx::sdk::Result<const nx::sdk::ISettingsResponse*> settingsReceived() override;

private:
    void threadFuncZeromqProcess();
    void renewTrackBaseUuid();
    void setFrameTimestamp(std::int64_t frameTimestampUs);
    void printLeftOutExceptionLines(std::size_t count);

private:
    // The thread is declared last: it starts once everything else is built, and it is gone
    // before anything that it uses goes.
    const nx::sdk::Uuid m_counterTrackId;
    std::string m_trackBaseUuid;
    std::atomic<std::int64_t> m_frameTimestampUs{0};
    TrackCache m_trackCache;
    ExceptionLineLimit m_exceptionLines;
    std::atomic<bool> m_stopRequested{false};

    // Until the server delivers settings; each delivery replaces all six.
    std::atomic<std::int32_t> m_enableMetadata{1};
    std::atomic<std::int32_t> m_skipNullFaceObject{1};
    std::atomic<std::int32_t> m_skipNullPlateObject{1};
    std::atomic<std::int32_t> m_showCounter{0};
    std::atomic<std::int32_t> m_enableDebugDump{0};
    std::atomic<std::int32_t> m_timeCorrection{0}; //< Milliseconds.

    const std::string m_zeromqFilter;
    std::thread m_thread;
};

} // namespace nx::vms_server_plugins::analytics::sample
