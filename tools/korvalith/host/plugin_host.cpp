/*
 * Loads the plugin, owns its engine, device agents and frame clock, and turns the results of SDK
 * calls into return values and reported lines. The engine has to exist before settings or agents
 * are accepted, and an agent before it can take settings or give a manifest. The clock calls
 * pushVideoFrame(), which shares the device list with the methods that add, find and remove
 * agents; m_devicesMutex guards that list. Apart from the frames, the plugin is called without
 * that lock.
 */
#include "plugin_host.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <nx/sdk/analytics/helpers/compressed_video_packet.h>
#include <nx/sdk/analytics/helpers/engine_info.h>
#include <nx/sdk/helpers/device_info.h>
#include <nx/sdk/helpers/string_map.h>
#include <nx/sdk/helpers/uuid_helper.h>

#include <tools/korvalith/common/english_counts.h>

#include "host_objects.h"

namespace korvalith::tool {

using nx::sdk::Ptr;
using nx::sdk::makePtr;
using nx::sdk::toPtr;
using namespace nx::sdk::analytics;

namespace {

constexpr const char* kEngineName = "korvalith host";

// The message is optional: when it is null or empty the text is the error code alone, otherwise
// the code, a colon and the message.
std::string describe(const nx::sdk::Error& error)
{
    std::string text = nx::sdk::toString(error.errorCode());
    if (const nx::sdk::IString* message = error.errorMessage(); message && *message->str())
        text += std::string(": ") + message->str();
    return text;
}

// No settings give an empty map, not null. Callers pass get() of the returned temporary, which
// lives until the SDK call has returned.
Ptr<nx::sdk::StringMap> toStringMap(const Settings& settings)
{
    auto map = makePtr<nx::sdk::StringMap>();
    for (const auto& setting: settings)
        map->setItem(setting.key, setting.value);
    return map;
}

std::string deviceName(const std::string& deviceId)
{
    return "device " + deviceId;
}

} // namespace

// The output is shared because the engine's and agents' handlers hold it too, and the plugin may
// keep a handler longer than this object lives.
PluginHost::PluginHost(const std::string& libraryPath, HostOutput::PacketSink onPacket, HostOutput::Reporter report,
    HostOutput::DiagnosticSink onDiagnostic):
    m_output(std::make_shared<HostOutput>(std::move(onPacket), std::move(report), std::move(onDiagnostic))),
    m_library(std::make_unique<PluginLibrary>(libraryPath))
{
    m_plugin = m_library->createAnalyticsPlugin();
    // The host's own reference ends with this statement, so the provider lives on only through one
    // that the plugin takes. It is set here so that the plugin has it before createEngine().
    m_plugin->setUtilityProvider(makePtr<UtilityProvider>().get());
}

PluginHost::~PluginHost()
{
    // The clock goes first, because its callback uses this object and the agents released below.
    m_frameClock.reset();
    std::vector<Device> devices;
    {
        const std::lock_guard<std::mutex> lock(m_devicesMutex);
        // Taken out under the lock but released after it, so that plugin code run by a release
        // never runs with the mutex held.
        devices.swap(m_devices);
    }
    for (auto& device: devices)
        releaseDevice(std::move(device));
    // The engine follows its agents and the plugin its engine, all while m_library still holds the
    // code that their destruction runs.
    m_engine.reset();
    m_plugin.reset();
}

std::optional<std::string> PluginHost::pluginManifest() const
{
    const auto result = m_plugin->manifest();
    // Ownership is taken before the checks, so the string is released on every path. A call can
    // fail in two ways, with an error or with success and a null value, and the report tells them
    // apart.
    const Ptr<const nx::sdk::IString> manifest = toPtr(result.value());
    if (!result.isOk() || !manifest)
    {
        report("the plugin gave no manifest: " + (result.isOk() ? "null result" : describe(result.error())));
        return std::nullopt;
    }
    return manifest->str();
}

bool PluginHost::createEngine()
{
    if (m_engine)
    {
        report("the engine exists already");
        return false;
    }
    const auto result = m_plugin->createEngine();
    Ptr<IEngine> engine = toPtr(result.value());
    if (!result.isOk() || !engine)
    {
        report("the plugin created no engine: " + (result.isOk() ? "null result" : describe(result.error())));
        return false;
    }
    // A new random id for each engine; the engine and its handler are given the same one.
    const auto engineId = nx::sdk::UuidHelper::toStdString(nx::sdk::UuidHelper::randomUuid());
    engine->setEngineInfo(makePtr<EngineInfo>(engineId, kEngineName).get());
    engine->setHandler(makePtr<EngineHandler>(engineId, m_output).get());
    // Stored only when info and handler are set, so a failed attempt leaves m_engine null and
    // createEngine() can be called again.
    m_engine = std::move(engine);
    return true;
}

std::optional<std::string> PluginHost::engineManifest() const
{
    if (!m_engine)
    {
        report("there is no engine to give a manifest");
        return std::nullopt;
    }
    const auto result = m_engine->manifest();
    const Ptr<const nx::sdk::IString> manifest = toPtr(result.value());
    if (!result.isOk() || !manifest)
    {
        report("the engine gave no manifest: " + (result.isOk() ? "null result" : describe(result.error())));
        return std::nullopt;
    }
    return manifest->str();
}

bool PluginHost::setEngineSettings(const Settings& settings)
{
    if (!m_engine)
    {
        report("there is no engine to take settings");
        return false;
    }
    const auto result = m_engine->setSettings(toStringMap(settings).get());
    // Held only so that it is released. A null response still counts as success, unlike a null
    // manifest.
    const Ptr<const nx::sdk::ISettingsResponse> response = toPtr(result.value());
    if (!result.isOk())
    {
        report("the engine refused its settings: " + describe(result.error()));
        return false;
    }
    return true;
}

// The search for an existing agent and the insertion take the lock separately, so calls have to
// come from one thread at a time for ids to stay unique.
bool PluginHost::addDevice(const std::string& deviceId, const Settings& settings)
{
    if (!m_engine)
    {
        report("there is no engine to create the agent of " + deviceName(deviceId));
        return false;
    }
    if (findAgent(deviceId))
    {
        report(deviceName(deviceId) + " has an agent already");
        return false;
    }

    const auto result = m_engine->obtainDeviceAgent(makePtr<nx::sdk::DeviceInfo>(deviceId).get());
    Device device{deviceId, toPtr(result.value()), nullptr};
    if (!result.isOk() || !device.agent)
    {
        report("the engine created no agent for " + deviceName(deviceId) + ": "
            + (result.isOk() ? "null result" : describe(result.error())));
        return false;
    }
    // Set before the agent is listed, so that it has its handler when the first settings or frame
    // arrive.
    device.agent->setHandler(makePtr<DeviceAgentHandler>(deviceId, m_output).get());
    // An agent without this interface stays in the list and still takes settings; pushVideoFrame()
    // passes over it.
    device.consumer = nx::sdk::queryInterfacePtr<IConsumingDeviceAgent>(device.agent);
    if (!device.consumer)
        report("the agent of " + deviceName(deviceId) + " takes no video frames");
    {
        const std::lock_guard<std::mutex> lock(m_devicesMutex);
        m_devices.push_back(std::move(device));
    }
    // Comes after the insertion because setDeviceSettings() looks the agent up by id; with the
    // clock running, a frame may reach the agent before its settings. If the settings are refused
    // the result is false, yet the agent stays.
    return settings.empty() || setDeviceSettings(deviceId, settings);
}

bool PluginHost::setDeviceSettings(const std::string& deviceId, const Settings& settings)
{
    // A counted reference, so the agent stays alive through the call without the lock, and frames
    // go on meanwhile.
    const auto agent = findAgent(deviceId);
    if (!agent)
    {
        report("no agent for " + deviceName(deviceId) + " to take settings");
        return false;
    }
    const auto result = agent->setSettings(toStringMap(settings).get());
    const Ptr<const nx::sdk::ISettingsResponse> response = toPtr(result.value());
    if (!result.isOk())
    {
        report("the agent of " + deviceName(deviceId) + " refused its settings: " + describe(result.error()));
        return false;
    }
    return true;
}

std::optional<std::string> PluginHost::deviceManifest(const std::string& deviceId) const
{
    const auto agent = findAgent(deviceId);
    if (!agent)
    {
        report("no agent for " + deviceName(deviceId) + " to give a manifest");
        return std::nullopt;
    }
    const auto result = agent->manifest();
    const Ptr<const nx::sdk::IString> manifest = toPtr(result.value());
    if (!result.isOk() || !manifest)
    {
        report("the agent of " + deviceName(deviceId) + " gave no manifest: "
            + (result.isOk() ? "null result" : describe(result.error())));
        return std::nullopt;
    }
    return manifest->str();
}

bool PluginHost::removeDevice(const std::string& deviceId)
{
    // Filled under the lock and released outside it. Once the entry is erased no frame can reach
    // the agent, and the possibly slow release holds up neither the clock nor other lookups.
    std::optional<Device> removed;
    {
        const std::lock_guard<std::mutex> lock(m_devicesMutex);
        const auto found = std::find_if(m_devices.begin(), m_devices.end(),
            [&deviceId](const Device& device) { return device.id == deviceId; });
        if (found != m_devices.end())
        {
            removed = std::move(*found);
            m_devices.erase(found);
        }
    }
    if (!removed)
    {
        report("no agent for " + deviceName(deviceId) + " to remove");
        return false;
    }
    releaseDevice(std::move(*removed));
    return true;
}

// A copy in the order of adding; the list may change as soon as the lock is gone.
std::vector<std::string> PluginHost::deviceIds() const
{
    const std::lock_guard<std::mutex> lock(m_devicesMutex);
    std::vector<std::string> ids;
    for (const auto& device: m_devices)
        ids.push_back(device.id);
    return ids;
}

void PluginHost::startVideoFrames(std::chrono::milliseconds interval, std::int64_t firstTimestampUs, bool running)
{
    // The old clock has to go before the new one is built; a plain assignment would build the new
    // one first and let both push frames for a moment.
    m_frameClock.reset();
    m_frameClock = std::make_unique<VideoFrameClock>(interval, firstTimestampUs, running,
        [this](std::int64_t timestampUs) { pushVideoFrame(timestampUs); });
}

void PluginHost::setVideoFramesRunning(bool running)
{
    // Without a clock, before startVideoFrames(), this does nothing.
    if (m_frameClock)
        m_frameClock->setRunning(running);
}

void PluginHost::pushVideoFrame(std::int64_t timestampUs)
{
    // One packet serves all agents; an agent that wants it beyond the call has to take a
    // reference.
    const auto frame = makePtr<CompressedVideoPacket>(timestampUs);
    // Under the lock, so that a removed agent never sees a frame after its removal, and the
    // removal's reference stays the last one.
    const std::lock_guard<std::mutex> lock(m_devicesMutex);
    for (auto& device: m_devices)
    {
        if (!device.consumer)
            continue;
        const auto result = device.consumer->pushDataPacket(frame.get());
        if (!result.isOk() && !device.frameFailureReported)
        {
            // Once per agent: frames come many times a second.
            device.frameFailureReported = true;
            // Called with the mutex held, which is not recursive, so the reporter must not call
            // back into methods that lock the device list. An agent removed and added again starts
            // with a fresh flag and can be reported once more.
            report("the agent of " + deviceName(device.id) + " refused a video frame: " + describe(result.error()));
        }
    }
}

// The returned pointer adds a reference, which must be gone before the agent is released, or
// releaseDevice() counts it as one still held. An unknown id gives null.
Ptr<IDeviceAgent> PluginHost::findAgent(const std::string& deviceId) const
{
    const std::lock_guard<std::mutex> lock(m_devicesMutex);
    for (const auto& device: m_devices)
    {
        if (device.id == deviceId)
            return device.agent;
    }
    return nullptr;
}

// The device has to be moved in, since a copy left with the caller would hold references of its
// own. Its agent must not be null; addDevice() lists no device without one.
void PluginHost::releaseDevice(Device device)
{
    // The consumer is a second reference to the same agent and has to go first for the count below
    // to be right.
    device.consumer.reset();
    // releasePtr() gives up the pointer without lowering the count, so that releaseRef() can be
    // called by hand for its result. With the host's reference the last one it returns 0 and
    // nothing is said; if the plugin keeps two, it returns 2.
    const int remaining = device.agent.releasePtr()->releaseRef();
    if (remaining != 0)
    {
        report("the agent of " + deviceName(device.id) + " is still held "
            + counted(static_cast<std::uint64_t>(remaining), "more time") + " after its release: the plugin keeps references to it");
    }
}

} // namespace korvalith::tool
