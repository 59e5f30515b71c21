/*
 * Runs the plugin inside the bench process: the constructor loads the library and creates the
 * plugin and an engine, and setCameraCount() then obtains agents from that engine. All agents
 * share one receiver, which passes what they push to the recorder. Teardown goes the other way,
 * agents before engine before plugin, and the release calls return the seconds they took. A failed
 * SDK call surfaces as std::runtime_error naming the operation.
 */
#include "plugin_topology.h"

#include <stdexcept>
#include <thread>

#include <nx/sdk/analytics/helpers/compressed_video_packet.h>
#include <nx/sdk/analytics/helpers/engine_info.h>
#include <nx/sdk/analytics/i_consuming_device_agent.h>
#include <nx/sdk/helpers/device_info.h>
#include <nx/sdk/helpers/string_map.h>

#include <common/bench_message.h>
#include <common/clock.h>
#include <tests/support/process_probes/free_ports.h>

namespace korvalith::bench {

using test::freeTcpPort;

namespace {

using namespace nx::sdk;

constexpr const char* kEngineId = "{B3AC0000-0000-4000-8000-00000000BE4C}";
constexpr std::int64_t kVideoFrameTimeUs = 1'700'000'000'000'000;

// Falls back to the name of the error code when the error carries no message text.
void check(const Error& error, const char* operation)
{
    if (error.isOk())
        return;
    const IString* message = error.errorMessage();
    throw std::runtime_error(std::string(operation) + " failed: "
        + (message ? message->str() : toString(error.errorCode())));
}

// Checks the error before it touches the value. A returned object comes back as a raw pointer, so
// callers wrap it in toPtr(), which takes over the reference and releases it.
template<typename Value>
Value valueOf(const Result<Value>& result, const char* operation)
{
    check(result.error(), operation);
    return result.value();
}

template<typename Release>
double timed(Release&& release)
{
    const auto start = Clock::now();
    release();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

std::map<std::string, std::string> defaultAgentSettings()
{
    return {
        {"enableMetadata", "false"},
        {"skipNullFaceObject", "true"},
        {"skipNullPlateObject", "true"},
        {"showCounter", "true"},
        {"enableDebugDump", "false"},
        {"timeCorrection", "0"},
    };
}

PluginTopology::PluginTopology(const std::string& libraryPath, DeliveryRecorder& recorder):
    m_library(libraryPath),
    m_plugin(m_library.createAnalyticsPlugin()),
    m_receiver(makePtr<MetadataReceiver>(recorder)),
    m_servicePort(freeTcpPort())
{
    createEngine();
}

// m_library is declared first and so destroyed last, after the plugin objects reset here and the
// members that follow it.
PluginTopology::~PluginTopology()
{
    removeAllAgents();
    m_engine.reset();
    m_plugin.reset();
}

// The port is chosen once, in the constructor, so an engine created again listens where
// ingestEndpoint() already points.
void PluginTopology::createEngine()
{
    m_engine = toPtr(valueOf(m_plugin->createEngine(), "createEngine"));
    const auto engineInfo = makePtr<analytics::EngineInfo>(kEngineId, "bench");
    m_engine->setEngineInfo(engineInfo.get());
    const auto settings = makePtr<StringMap>();
    settings->setItem("ServicePort", std::to_string(m_servicePort));
    toPtr(valueOf(m_engine->setSettings(settings.get()), "engine setSettings"));
}

double PluginTopology::releaseEngine()
{
    return timed([this] { m_engine.reset(); });
}

std::string PluginTopology::ingestEndpoint() const
{
    return "tcp://127.0.0.1:" + std::to_string(m_servicePort);
}

void PluginTopology::setCameraCount(int count)
{
    if (!m_engine)
        throw std::logic_error("no engine to obtain device agents from");
    const auto settings = makePtr<StringMap>(defaultAgentSettings());
    // Starts at the current count: with 3 agents and a count of 5 it adds cameras 3 and 4, and a
    // lower count adds none. An agent joins m_agents only after every step succeeded.
    for (int camera = cameraCount(); camera < count; ++camera)
    {
        const auto deviceInfo = makePtr<DeviceInfo>(cameraId(camera));
        auto agent = toPtr(valueOf(m_engine->obtainDeviceAgent(deviceInfo.get()),
            "obtainDeviceAgent"));
        agent->setHandler(m_receiver.get());
        toPtr(valueOf(agent->setSettings(settings.get()), "agent setSettings"));
        const auto consuming = queryInterfacePtr<analytics::IConsumingDeviceAgent>(agent);
        if (!consuming)
            throw std::runtime_error("the device agent takes no video frames");
        const auto frame = makePtr<analytics::CompressedVideoPacket>(kVideoFrameTimeUs);
        check(consuming->pushDataPacket(frame.get()).error(), "pushDataPacket");
        m_agents.push_back(std::move(agent));
    }
}

double PluginTopology::removeAgent()
{
    if (m_agents.empty())
        return 0;
    // Taken out of the list first, so that the timed reset covers the release alone.
    auto agent = std::move(m_agents.back());
    m_agents.pop_back();
    return timed([&agent] { agent.reset(); });
}

double PluginTopology::removeAllAgents()
{
    return timed(
        [this]
        {
            std::vector<std::thread> releases;
            for (auto& agent: m_agents)
                releases.emplace_back([held = std::move(agent)]() mutable { held.reset(); });
            // The threads own the references by now; this drops only emptied pointers. The joins
            // keep the slowest release within the measured time.
            m_agents.clear();
            for (auto& release: releases)
                release.join();
        });
}

} // namespace korvalith::bench
