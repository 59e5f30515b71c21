#include "device_agent.h"

#include <nx/kit/debug.h>
#include <nx/sdk/helpers/settings_response.h>
#include <nx/sdk/helpers/uuid_helper.h>

#include "device_agent_manifest.h"
#include "loop_log_name.h"
#include "setting_keys.h"
#include "setting_parsers.h"
#include "subscription_loop.h"
#include "zeromq_filter.h"

namespace nx::vms_server_plugins::analytics::sample {

using namespace nx::sdk;
using namespace nx::sdk::analytics;

namespace {

constexpr std::int64_t kMicrosecondsPerMillisecond = 1000;

constexpr const char* kTimeCorrectionLabel = " m_timeCorrection:";

/** A check box setting: its key, the label of its log line and the field that keeps it. */
struct FlagSetting
{
    const char* key;
    const char* logLabel;
    std::atomic<std::int32_t> DeviceAgent::* field;
};

std::string newTrackBaseUuid()
{
    return UuidHelper::toStdString(UuidHelper::randomUuid(), UuidHelper::all);
}

} // namespace

DeviceAgent::DeviceAgent(const IDeviceInfo* deviceInfo):
    ConsumingDeviceAgent(deviceInfo, /*enableOutput*/ true),
    m_counterTrackId(UuidHelper::randomUuid()),
    m_trackBaseUuid(newTrackBaseUuid()),
    m_trackCache(TrackCache::kCapacity),
    m_zeromqFilter(makeZeromqFilter(deviceId()))
{
    NX_PRINT_WITH_PREFIX(printPrefix()) << "DeviceAgent" << " m_zeromqFilter: " << m_zeromqFilter;

    // Last, so that the thread sees a fully built agent.
    m_thread = std::thread([this] { threadFuncZeromqProcess(); });
}

DeviceAgent::~DeviceAgent()
{
    m_stopRequested = true;
    if (m_thread.joinable())
        m_thread.join();
}

void DeviceAgent::pushMetadataPacket(Ptr<IMetadataPacket> packet)
{
    ConsumingDeviceAgent::pushMetadataPacket(std::move(packet));
}

void DeviceAgent::printLine(std::string_view text)
{
    NX_PRINT_WITH_PREFIX(printPrefix()) << text;
}

void DeviceAgent::printExceptionLine(std::string_view text)
{
    const auto now = ExceptionLineLimit::Clock::now();
    printLeftOutExceptionLines(m_exceptionLines.takeLeftOut(now));
    if (m_exceptionLines.admit(now))
        printLine(text);
}

void DeviceAgent::reportLeftOutExceptionLines(bool final)
{
    printLeftOutExceptionLines(final
        ? m_exceptionLines.takeAllLeftOut()
        : m_exceptionLines.takeLeftOut(ExceptionLineLimit::Clock::now()));
}

void DeviceAgent::printLeftOutExceptionLines(std::size_t count)
{
    if (count != 0)
        printLine(std::string(kLoopLogName) + std::string(kLeftOutExceptionLinesLabel) + std::to_string(count));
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

bool DeviceAgent::pushUncompressedVideoFrame(const IUncompressedVideoFrame* videoFrame)
{
    setFrameTimestamp(videoFrame->timestampUs());
    return true;
}

Result<const ISettingsResponse*> DeviceAgent::settingsReceived()
{
    // In the order of their log lines.
    static const FlagSetting kFlagSettings[] = {
        {setting_key::kEnableMetadata, " m_enableMetadata:", &DeviceAgent::m_enableMetadata},
        {setting_key::kEnableDebugDump, " m_enableDebugDump:", &DeviceAgent::m_enableDebugDump},
        {setting_key::kSkipNullFaceObject, " m_skipNullFaceObject:", &DeviceAgent::m_skipNullFaceObject},
        {setting_key::kSkipNullPlateObject, " m_skipNullPlateObject:", &DeviceAgent::m_skipNullPlateObject},
        {setting_key::kShowCounter, " m_showCounter:", &DeviceAgent::m_showCounter},
    };

    auto response = makePtr<SettingsResponse>();
    for (const FlagSetting& setting: kFlagSettings)
    {
        const std::int32_t value = parseFlag(settingValue(setting.key));
        this->*setting.field = value;
        NX_PRINT_WITH_PREFIX(printPrefix()) << "settingsReceived" << setting.logLabel << value;
    }

    // A text that is no whole integer keeps the correction in effect.
    if (const auto timeCorrection = parseInt32Literal(settingValue(setting_key::kTimeCorrection)))
        m_timeCorrection = *timeCorrection;
    NX_PRINT_WITH_PREFIX(printPrefix())
        << "settingsReceived" << kTimeCorrectionLabel << m_timeCorrection.load();

    return response.releasePtr();
}

void DeviceAgent::threadFuncZeromqProcess()
{
    try
    {
        SubscriptionLoop(m_zeromqFilter, m_stopRequested, *this, [this] { renewTrackBaseUuid(); })
            .run();
    }
    catch (...)
    {
        // Only building the loop can get here (out of memory); the thread must not take the
        // server down with it.
    }
}

void DeviceAgent::renewTrackBaseUuid()
{
    m_trackBaseUuid = newTrackBaseUuid();
}

void DeviceAgent::setFrameTimestamp(std::int64_t frameTimestampUs)
{
    m_frameTimestampUs = frameTimestampUs + m_timeCorrection * kMicrosecondsPerMillisecond;
}

} // namespace nx::vms_server_plugins::analytics::sample
