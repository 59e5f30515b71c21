#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include <engine/ingest_relay.h>
#include <nx/sdk/analytics/i_consuming_device_agent.h>
#include <nx/sdk/analytics/i_engine.h>
#include <nx/sdk/analytics/i_plugin.h>
#include <nx/sdk/ptr.h>

namespace korvalith::test {

using Settings = std::map<std::string, std::string>;

/** The settings that the server delivers to a new agent: the defaults of the engine's model. */
Settings serverDefaultAgentSettings();

/**
 * The plugin driven in this process the way the server drives it, through the SDK interfaces:
 * one plugin, one engine with its ingest port, and device agents on request.
 */
class PluginSession
{
public:
    /**
     * Creates the plugin, whose engines' relays take the options, and the engine, and delivers
     * {"ServicePort": port} to the engine.
     */
    explicit PluginSession(int ingestPort,
        nx::vms_server_plugins::analytics::sample::RelayOptions relayOptions = {});

    /** The same on a free ingest port (freeTcpPort()), which waitForIngestPort() makes sure of. */
    explicit PluginSession(nx::vms_server_plugins::analytics::sample::RelayOptions relayOptions);

    /** Releases the engine (its relay ends), then the plugin. */
    ~PluginSession();

    PluginSession(const PluginSession&) = delete;
    PluginSession& operator=(const PluginSession&) = delete;

    nx::sdk::analytics::IEngine& engine() const { return *m_engine; }

    /**
     * The free ingest port of the session, once the engine listens on it: waits for the engine's
     * log, in the working directory (a ScratchWorkDir), to tell the bind. Another process may take
     * a free port before the engine binds it; the log then tells the failed bind instead, and a
     * new free port is delivered and waited for. Throws std::runtime_error when the log tells
     * neither within kIngestBindTimeout, std::logic_error for a session on a port of the test's.
     */
    int waitForIngestPort();

    /** The ingest port last delivered to the engine, which it may not listen on yet. */
    int ingestPort() const { return m_ingestPort; }

    /** A new agent with its handler set and, unless empty, the settings delivered. */
    nx::sdk::Ptr<nx::sdk::analytics::IConsumingDeviceAgent> addAgent(
        const std::string& deviceId,
        nx::sdk::analytics::IDeviceAgent::IHandler* handler,
        const Settings& settings = serverDefaultAgentSettings()) const;

private:
    nx::sdk::Ptr<nx::sdk::analytics::IPlugin> m_plugin;
    nx::sdk::Ptr<nx::sdk::analytics::IEngine> m_engine;
    int m_ingestPort = 0;
    bool m_freeIngestPort = false;
};

/** How long the engine of a session on a free port may take to tell the bind of one port. */
constexpr std::chrono::seconds kIngestBindTimeout{20};

/** The start-up wait of freeRelayOptions(). */
constexpr std::chrono::milliseconds kFreePortStartDelay{1000};

/** The product's relay options but for the endpoint of outside subscribers, "tcp://127.0.0.1:PORT". */
nx::vms_server_plugins::analytics::sample::RelayOptions relayOptionsAt(const std::string& loopbackEndpoint);

/**
 * Relay options for a test beside others: a free port of outside subscribers, and a start-up wait
 * of kFreePortStartDelay, long enough for the session to deliver its port first and short, so
 * that another process has little time to take the free ingest port before the relay binds it
 * (should one, waitForIngestPort() moves the engine to another).
 */
nx::vms_server_plugins::analytics::sample::RelayOptions freeRelayOptions();

/** Delivers settings as the server does; the response is released. */
void deliverSettings(nx::sdk::analytics::IDeviceAgent& agent, const Settings& settings);
void deliverSettings(nx::sdk::analytics::IEngine& engine, const Settings& settings);

/** Streams one compressed video frame with this timestamp into the agent. */
void pushVideoFrame(nx::sdk::analytics::IConsumingDeviceAgent& agent, std::int64_t timestampUs);

/**
 * Returns once the count (of packets handed over, say) has stayed the same for half a second: the
 * agents have handled what they were given.
 */
void waitUntilSettled(const std::function<std::int64_t()>& count);

/** The wall-clock time in microseconds, as the server stamps its frames. */
std::int64_t wallClockUs();

} // namespace korvalith::test
