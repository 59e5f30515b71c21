#include "plugin_session.h"

#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

#include <nx/sdk/analytics/helpers/compressed_video_packet.h>
#include <nx/sdk/helpers/device_info.h>
#include <nx/sdk/helpers/string_map.h>

#include <plugin/plugin.h>

#include "free_ports.h"

namespace korvalith::test {

using namespace nx::sdk;
using namespace nx::sdk::analytics;

namespace {

template<typename Value>
Value valueOrThrow(const Result<Value>& result, const char* operation)
{
    if (!result.isOk())
    {
        const IString* message = result.error().errorMessage();
        throw std::runtime_error(std::string(operation) + " failed: "
            + (message ? message->str() : "no message"));
    }
    return result.value();
}

template<typename Receiver>
void deliver(Receiver& receiver, const Settings& settings)
{
    const auto map = makePtr<StringMap>(settings);
    const Result<const ISettingsResponse*> result = receiver.setSettings(map.get());
    if (result.isOk() && result.value())
        result.value()->releaseRef();
}

} // namespace

Settings serverDefaultAgentSettings()
{
    return {
        {"enableMetadata", "false"},
        {"enableDebugDump", "false"},
        {"skipNullFaceObject", "true"},
        {"skipNullPlateObject", "true"},
        {"showCounter", "true"},
        {"timeCorrection", "0"},
    };
}

nx::vms_server_plugins::analytics::sample::RelayOptions relayOptionsAt(const std::string& loopbackEndpoint)
{
    nx::vms_server_plugins::analytics::sample::RelayOptions options;
    options.loopbackEndpoint = loopbackEndpoint;
    return options;
}

nx::vms_server_plugins::analytics::sample::RelayOptions freeRelayOptions()
{
    auto options = relayOptionsAt(freeLoopbackEndpoint());
    options.startDelay = kFreePortStartDelay;
    return options;
}

PluginSession::PluginSession(int ingestPort, nx::vms_server_plugins::analytics::sample::RelayOptions relayOptions):
    m_plugin(makePtr<nx::vms_server_plugins::analytics::sample::Plugin>(std::move(relayOptions)))
{
    m_engine = toPtr(valueOrThrow(m_plugin->createEngine(), "createEngine"));
    deliverSettings(*m_engine, {{"ServicePort", std::to_string(ingestPort)}});
}

PluginSession::~PluginSession()
{
    m_engine.reset();
    m_plugin.reset();
}

Ptr<IConsumingDeviceAgent> PluginSession::addAgent(
    const std::string& deviceId, IDeviceAgent::IHandler* handler, const Settings& settings) const
{
    const auto deviceInfo = makePtr<DeviceInfo>(deviceId);
    const auto agent = toPtr(valueOrThrow(m_engine->obtainDeviceAgent(deviceInfo.get()),
        "obtainDeviceAgent"));
    auto consuming = queryInterfacePtr<IConsumingDeviceAgent>(agent);
    if (!consuming)
        throw std::runtime_error("the device agent is not a consuming one");
    consuming->setHandler(handler);
    if (!settings.empty())
        deliver(*consuming, settings);
    return consuming;
}

void deliverSettings(IDeviceAgent& agent, const Settings& settings)
{
    deliver(agent, settings);
}

void deliverSettings(IEngine& engine, const Settings& settings)
{
    deliver(engine, settings);
}

void pushVideoFrame(IConsumingDeviceAgent& agent, std::int64_t timestampUs)
{
    const auto frame = makePtr<CompressedVideoPacket>(timestampUs);
    (void) agent.pushDataPacket(frame.get());
}

std::int64_t wallClockUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

void waitUntilSettled(const std::function<std::int64_t()>& count)
{
    for (auto last = count();;)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (count() == last)
            return;
        last = count();
    }
}

} // namespace korvalith::test
