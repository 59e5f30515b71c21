#include "plugin_session.h"

#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

#include <nx/sdk/analytics/helpers/compressed_video_packet.h>
#include <nx/sdk/helpers/device_info.h>
#include <nx/sdk/helpers/string_map.h>

#include <plugin/plugin.h>
#include <protocol/endpoints.h>
#include <protocol/log_labels.h>

#include <tests/support/process_probes/free_ports.h>

#include "log_records.h"

namespace korvalith::test {

using namespace nx::sdk;
using namespace nx::sdk::analytics;

namespace {

// Hands on the value of a successful result without changing its reference count; callers wrap it
// in toPtr(), which takes over the reference without adding one.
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
    // A successful result may still carry no response; when there is one, its reference is ours to
    // release.
    if (result.isOk() && result.value())
        result.value()->releaseRef();
}

/** What the engine's log tells of its bind of an endpoint so far. */
enum class BindOutcome { untold, bound, failed };

BindOutcome bindOutcome(const std::string& endpoint)
{
    using namespace nx::vms_server_plugins::analytics::sample;
    const std::string bound = std::string(kBindLabel) + endpoint;
    const std::string failed = std::string(kBindErrorLabel) + endpoint + ":";
    for (const std::string& record: readLogRecords(kLogFileName).records)
    {
        if (record.size() >= bound.size() && record.compare(record.size() - bound.size(), bound.size(), bound) == 0)
            return BindOutcome::bound;
        if (record.find(failed) != std::string::npos)
            return BindOutcome::failed;
    }
    return BindOutcome::untold;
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
    m_plugin(makePtr<nx::vms_server_plugins::analytics::sample::Plugin>(std::move(relayOptions))),
    m_ingestPort(ingestPort)
{
    m_engine = toPtr(valueOrThrow(m_plugin->createEngine(), "createEngine"));
    deliverSettings(*m_engine, {{"ServicePort", std::to_string(ingestPort)}});
}

PluginSession::PluginSession(nx::vms_server_plugins::analytics::sample::RelayOptions relayOptions):
    PluginSession(freeTcpPort(), std::move(relayOptions))
{
    m_freeIngestPort = true;
}

int PluginSession::waitForIngestPort()
{
    if (!m_freeIngestPort)
        throw std::logic_error("the session's ingest port is the test's own");
    using Clock = std::chrono::steady_clock;
    for (auto deadline = Clock::now() + kIngestBindTimeout;;)
    {
        const std::string endpoint = nx::vms_server_plugins::analytics::sample::ingestEndpoint(m_ingestPort);
        switch (bindOutcome(endpoint))
        {
            case BindOutcome::bound:
                return m_ingestPort;
            case BindOutcome::failed:
                // Taken since it was picked: the relay adds the new port's binding.
                m_ingestPort = freeTcpPort();
                deliverSettings(*m_engine, {{"ServicePort", std::to_string(m_ingestPort)}});
                deadline = Clock::now() + kIngestBindTimeout;
                continue;
            case BindOutcome::untold:
                break;
        }
        if (Clock::now() >= deadline)
            throw std::runtime_error("the engine's log tells no bind of " + endpoint);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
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
    // The handler goes in first, so that it is in place for whatever the agent reports on
    // receiving its settings.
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
