/*
 * Server calls and the subscription thread meet here in atomic fields: each video frame stores its
 * corrected time, a settings delivery stores the flags and the correction, and the thread reads
 * them while it handles messages. What the thread's loop produces comes back through the agent's
 * own sink methods, which hand it to the server or the log. Frames are used for their timestamps
 * alone; their pictures are not looked at.
 */
#include "device_agent.h"

#include <nx/kit/debug.h>
#include <nx/sdk/analytics/helpers/plugin_diagnostic_event.h>
#include <nx/sdk/helpers/settings_response.h>
#include <protocol/zeromq_filter.h>

#include "device_agent_manifest.h"
#include "subscription_loop.h"

namespace nx::vms_server_plugins::analytics::sample {

using namespace nx::sdk;
using namespace nx::sdk::analytics;

namespace {

constexpr std::int64_t kMicrosecondsPerMillisecond = 1000;

constexpr const char* kTimeCorrectionLabel = " m_timeCorrection:";

/** A check box setting: the label of its log line, its delivered value and the field that keeps it. */
struct FlagSetting
{
    const char* logLabel;
    bool DeviceSettings::* value;
    std::atomic<std::int32_t> DeviceAgent::* field;
};

} // namespace

// Members are initialized in the order of their declaration, so the thread starts once the filter,
// diagnostics, link and registration it may need exist. The link parameter is empty after the
// move: later initializers must use m_link.
DeviceAgent::DeviceAgent(const IDeviceInfo* deviceInfo, std::shared_ptr<LoopbackLink> link):
    ConsumingDeviceAgent(deviceInfo, /*enableOutput*/ true),
    m_zeromqFilter(announcedZeromqFilter()),
    m_diagnostics(deviceId(), *this),
    m_link(std::move(link)),
    m_camera(m_link->cameras(), std::string(zeromqFilterCameraId(m_zeromqFilter))),
    m_thread([this](const std::atomic<bool>& stopRequested) { threadFuncZeromqProcess(stopRequested); })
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

void DeviceAgent::pushMetadataPacket(Ptr<IMetadataPacket> packet)
{
    // The qualified name selects the base class's method; an unqualified call would come back here
    // and recurse without end.
    ConsumingDeviceAgent::pushMetadataPacket(std::move(packet));
}

void DeviceAgent::printLine(std::string_view text)
{
    NX_PRINT_WITH_PREFIX(printPrefix()) << text;
}

void DeviceAgent::pushDiagnosticEvent(Level level, std::string caption, std::string description)
{
    pushPluginDiagnosticEvent(
        makePtr<PluginDiagnosticEvent>(level, std::move(caption), std::move(description)));
}

std::string DeviceAgent::manifestString() const
{
    return deviceAgentManifest().dump();
}

bool DeviceAgent::pushCompressedVideoFrame(const ICompressedVideoPacket* videoFrame)
{
    setFrameTimestamp(videoFrame->timestampUs());
    return true;
}

// Both kinds of frame write the same field, so the latest call sets the time.
bool DeviceAgent::pushUncompressedVideoFrame(const IUncompressedVideoFrame* videoFrame)
{
    setFrameTimestamp(videoFrame->timestampUs());
    return true;
}

Result<const ISettingsResponse*> DeviceAgent::settingsReceived()
{
    // In the order of their log lines.
    static const FlagSetting kFlagSettings[] = {
        {" m_enableMetadata:", &DeviceSettings::enableMetadata, &DeviceAgent::m_enableMetadata},
        {" m_enableDebugDump:", &DeviceSettings::enableDebugDump, &DeviceAgent::m_enableDebugDump},
        {" m_skipNullFaceObject:", &DeviceSettings::skipNullFaceObject, &DeviceAgent::m_skipNullFaceObject},
        {" m_skipNullPlateObject:", &DeviceSettings::skipNullPlateObject, &DeviceAgent::m_skipNullPlateObject},
        {" m_showCounter:", &DeviceSettings::showCounter, &DeviceAgent::m_showCounter},
    };

    auto response = makePtr<SettingsResponse>();
    const DeviceSettings settings = DeviceSettings::delivered(
        [this](const char* key) { return settingValue(key); }, m_timeCorrection);
    for (const FlagSetting& setting: kFlagSettings)
    {
        const std::int32_t value = settings.*setting.value ? 1 : 0;
        // Each store is atomic by itself, but the set is not: the subscription thread may briefly
        // see new and old settings mixed.
        this->*setting.field = value;
        NX_PRINT_WITH_PREFIX(printPrefix()) << "settingsReceived" << setting.logLabel << value;
    }

    // Applies from the next frame on; the time already stored is not recomputed.
    m_timeCorrection = settings.timeCorrectionMs;
    NX_PRINT_WITH_PREFIX(printPrefix())
        << "settingsReceived" << kTimeCorrectionLabel << m_timeCorrection.load();

    return response.releasePtr();
}

void DeviceAgent::threadFuncZeromqProcess(const std::atomic<bool>& stopRequested)
{
    try
    {
        // The agent passes itself as the readings, the packet sink and the log sink. The temporary
        // loop lives until run() returns, which is when the stop flag has been seen.
        SubscriptionLoop(m_zeromqFilter, stopRequested, *m_link, *this, CameraTracks::random(), *this,
            *this, m_diagnostics)
            .run();
    }
    catch (...)
    {
        // Only building the loop can get here (out of memory); the thread must not take the
        // server down with it.
    }
}

void DeviceAgent::setFrameTimestamp(std::int64_t frameTimestampUs)
{
    // A frame at 5000000 us with a correction of -200 ms is stored as 4800000 us. The constant is
    // 64-bit, so the product is too. A result of 0 reads as no frame yet in the subscription loop.
    m_frameTimestampUs = frameTimestampUs + m_timeCorrection * kMicrosecondsPerMillisecond;
}

} // namespace nx::vms_server_plugins::analytics::sample
