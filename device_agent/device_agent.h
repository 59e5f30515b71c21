#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <loop_kit/environment.h>
#include <loop_kit/stoppable_thread.h>
#include <nx/sdk/analytics/helpers/consuming_device_agent.h>
#include <relay_link/relay_link.h>

#include "camera_core.h"
#include "subscription_loop.h"

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The plugin's object for one camera, as the server drives it: declares the types it reports and
 * hands what the server gives (settings, video frames) to the camera's CameraCore, and what the
 * camera makes (packets, lines, diagnostic events) to the server. Its subscription thread runs the
 * camera's SubscriptionLoop.
 *
 * The server's threads call it as the SDK base says; the subscription thread writes to the server
 * through the base, under the base's lock.
 */
class DeviceAgent: public nx::sdk::analytics::ConsumingDeviceAgent
{
public:
    /**
     * Starts the subscription thread, whose socket lives in the link's context and subscribes at
     * the link's in-process endpoint: the agent hears its own engine and no one else. The loop
     * reads the time and waits through `environment`, the real one but in tests. Throws
     * std::system_error if the thread cannot start.
     */
    DeviceAgent(const nx::sdk::IDeviceInfo* deviceInfo, std::shared_ptr<RelayLink> link,
        Environment& environment = Environment::real());

    /** Stops and joins the subscription thread: at once, but for the message in hand. */
    ~DeviceAgent() override;

    /** The prefix by which the camera's messages are selected. */
    const std::string& zeromqFilter() const { return m_zeromqFilter; }

    /** The settings in effect. */
    DeviceSettings settings() const { return m_camera.settings(); }

    /** The corrected time of the latest video frame; 0 before the first. */
    std::int64_t frameTimestampUs() const { return m_camera.frameTimestampUs(); }

protected:
    std::string manifestString() const override;
    bool pushCompressedVideoFrame(const nx::sdk::analytics::ICompressedVideoPacket* videoFrame) override;
    bool pushUncompressedVideoFrame(
        const nx::sdk::analytics::IUncompressedVideoFrame* videoFrame) override;
    nx::sdk::Result<const nx::sdk::ISettingsResponse*> settingsReceived() override;

private:
    /** The camera's output: the SDK base, with the agent's print prefix. */
    class ServerOutput final: public CameraOutput
    {
    public:
        explicit ServerOutput(DeviceAgent& agent): m_agent(agent) {}

        void pushMetadataPacket(nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket> packet) override;
        void printLine(std::string_view text) override;
        void pushDiagnosticEvent(Level level, std::string caption, std::string description) override;

    private:
        DeviceAgent& m_agent;
    };

    /** The camera's filter, with its log line: written before the subscription thread starts. */
    std::string announcedZeromqFilter() const;

private:
    const std::string m_zeromqFilter;
    ServerOutput m_output{*this};
    CameraCore m_camera;
    const std::shared_ptr<RelayLink> m_link; //< Kept while the thread may use its context.
    const CameraIds::Registration m_registration; //< Tells the engine's relay that this camera is served.
    SubscriptionLoop m_loop;
    StoppableThread m_thread; //< Last: see StoppableThread.
};

} // namespace nx::vms_server_plugins::analytics::sample
