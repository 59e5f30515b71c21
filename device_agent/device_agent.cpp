/*
 * Joins one camera's core to the server's SDK. Video frame times and settings arrive through the
 * SDK's callbacks and go to m_camera; packets, lines and diagnostic events come back through
 * ServerOutput to the SDK base. Meanwhile m_thread runs m_loop, which works on the same m_camera.
 */
#include "device_agent.h"

#include <nx/kit/debug.h>
#include <nx/sdk/analytics/helpers/plugin_diagnostic_event.h>
#include <nx/sdk/helpers/settings_response.h>
#include <protocol/zeromq_filter.h>

#include "device_agent_manifest.h"

namespace nx::vms_server_plugins::analytics::sample {

using namespace nx::sdk;
using namespace nx::sdk::analytics;

// Members are built in the order the header declares them: the filter before the registration and
// the loop that use it, the output before the camera, the thread after all that it touches. Once
// m_link is built, `link` is empty, so later members must use m_link.
DeviceAgent::DeviceAgent(
    const IDeviceInfo* deviceInfo, std::shared_ptr<RelayLink> link, Environment& environment)
    :
    ConsumingDeviceAgent(deviceInfo, /*enableOutput*/ true),
    m_zeromqFilter(announcedZeromqFilter()),
    m_camera(deviceId(), CameraTracks::random(), m_output),
    m_link(std::move(link)),
    m_registration(m_link->cameras(), std::string(zeromqFilterCameraId(m_zeromqFilter))),
    m_loop(*m_link, m_zeromqFilter, m_camera, environment),
    m_thread([this](StopSignal& stop) { m_loop.run(stop); })
{
}

// m_thread, the last member, is stopped and joined first.
DeviceAgent::~DeviceAgent() = default;

std::string DeviceAgent::announcedZeromqFilter() const
{
    std::string filter = makeZeromqFilter(deviceId());
    NX_PRINT_WITH_PREFIX(printPrefix()) << "DeviceAgent" << " m_zeromqFilter: " << filter;
    return filter;
}

void DeviceAgent::ServerOutput::pushMetadataPacket(Ptr<IMetadataPacket> packet)
{
    m_agent.ConsumingDeviceAgent::pushMetadataPacket(std::move(packet));
}

void DeviceAgent::ServerOutput::printLine(std::string_view text)
{
    NX_PRINT_WITH_PREFIX(m_agent.printPrefix()) << text;
}

void DeviceAgent::ServerOutput::pushDiagnosticEvent(Level level, std::string caption, std::string description)
{
    m_agent.pushPluginDiagnosticEvent(
        makePtr<PluginDiagnosticEvent>(level, std::move(caption), std::move(description)));
}

std::string DeviceAgent::manifestString() const
{
    return deviceAgentManifest().dump();
}

bool DeviceAgent::pushCompressedVideoFrame(const ICompressedVideoPacket* videoFrame)
{
    // Only the frame's time is used, so compressed and uncompressed frames are handled alike.
    m_camera.videoFrameArrived(videoFrame->timestampUs());
    return true;
}

bool DeviceAgent::pushUncompressedVideoFrame(const IUncompressedVideoFrame* videoFrame)
{
    m_camera.videoFrameArrived(videoFrame->timestampUs());
    return true;
}

Result<const ISettingsResponse*> DeviceAgent::settingsReceived()
{
    auto response = makePtr<SettingsResponse>();
    // The new value is completed before it is swapped in, so a message being handled meanwhile
    // sees the old settings or the new, never a mixture.
    const DeviceSettings settings = DeviceSettings::delivered(
        [this](const char* key) { return settingValue(key); }, m_camera.settings());
    m_camera.setSettings(settings);
    for (const std::string& line: deliveryLines(settings))
        NX_PRINT_WITH_PREFIX(printPrefix()) << line;
    // Gives the caller the reference that `response` held.
    return response.releasePtr();
}

} // namespace nx::vms_server_plugins::analytics::sample
