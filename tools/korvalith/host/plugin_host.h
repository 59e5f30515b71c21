#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nx/sdk/analytics/i_consuming_device_agent.h>
#include <nx/sdk/analytics/i_engine.h>
#include <nx/sdk/analytics/i_plugin.h>
#include <nx/sdk/ptr.h>

#include <tools/korvalith/common/setting_argument.h>

#include "host_output.h"
#include "plugin_library.h"
#include "video_frame_clock.h"

namespace korvalith::tool {

/**
 * Drives a plugin library as the server does, through the SDK interfaces alone: one plugin, one
 * engine, device agents by device id with their settings, a stream of compressed video frames to
 * every agent, and the packets that the agents hand back. Each failure that the library reports
 * becomes one reported line with the library's error message, and the call returns false (or no
 * value); none ends the host.
 *
 * Not for concurrent use, except that the video frames run on a thread of their own.
 */
class PluginHost
{
public:
    /**
     * Loads the library, creates the plugin and gives it a utility provider. Throws
     * PluginLibraryError, or std::runtime_error when the library gives no analytics plugin.
     * The diagnostic events of the engine and the agents go to onDiagnostic, or without one are
     * reported.
     */
    PluginHost(const std::string& libraryPath, HostOutput::PacketSink onPacket, HostOutput::Reporter report,
        HostOutput::DiagnosticSink onDiagnostic = {});

    /**
     * Stops the video frames, then releases the agents, the engine and the plugin, in that order,
     * and unloads the library.
     */
    ~PluginHost();

    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    const PluginLibrary& library() const { return *m_library; }

    std::optional<std::string> pluginManifest() const;

    /** Creates the engine and gives it its engine information, with a random id, and a handler. */
    bool createEngine();
    std::optional<std::string> engineManifest() const;
    bool setEngineSettings(const Settings& settings);

    /**
     * Creates the device agent for this id and sets its handler, which passes every packet to the
     * sink under this id; then delivers `settings`, unless there are none.
     */
    bool addDevice(const std::string& deviceId, const Settings& settings = {});
    bool setDeviceSettings(const std::string& deviceId, const Settings& settings);
    std::optional<std::string> deviceManifest(const std::string& deviceId) const;

    /**
     * Releases the host's reference to the agent, which is the last one unless the plugin keeps
     * another (reported then): the agent has been destroyed when this returns.
     */
    bool removeDevice(const std::string& deviceId);

    std::vector<std::string> deviceIds() const;

    /**
     * Starts the frame thread, which pushes one compressed video frame to every agent each
     * interval; the n-th frame (n from 0) has the timestamp firstTimestampUs + n * interval.
     */
    void startVideoFrames(std::chrono::milliseconds interval, std::int64_t firstTimestampUs, bool running);
    /** Pauses or resumes them; does nothing before startVideoFrames(). */
    void setVideoFramesRunning(bool running);
    /** One frame to every agent, now. */
    void pushVideoFrame(std::int64_t timestampUs);

private:
    struct Device
    {
        std::string id;
        nx::sdk::Ptr<nx::sdk::analytics::IDeviceAgent> agent;
        nx::sdk::Ptr<nx::sdk::analytics::IConsumingDeviceAgent> consumer; //< null: takes no frames
        bool frameFailureReported = false;
    };

    void report(const std::string& line) const { m_output->report(line); }
    nx::sdk::Ptr<nx::sdk::analytics::IDeviceAgent> findAgent(const std::string& deviceId) const;
    void releaseDevice(Device device);

    const std::shared_ptr<HostOutput> m_output;
    /** Declared before every object of the library, so that it is unloaded after them. */
    const std::unique_ptr<PluginLibrary> m_library;
    nx::sdk::Ptr<nx::sdk::analytics::IPlugin> m_plugin;
    nx::sdk::Ptr<nx::sdk::analytics::IEngine> m_engine;
    mutable std::mutex m_devicesMutex; //< the frame thread walks the devices
    std::vector<Device> m_devices; //< in the order added
    std::unique_ptr<VideoFrameClock> m_frameClock;
};

} // namespace korvalith::tool
