#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <loop_kit/log_sink.h>
#include <loop_kit/stoppable_thread.h>
#include <nx/sdk/analytics/helpers/engine.h>
#include <nx/sdk/helpers/settings_response.h>
#include <protocol/engine_settings.h>
#include <relay_link/diagnostic_sink.h>
#include <relay_link/relay_link.h>

#include "ingest_access.h"
#include "ingest_relay.h"

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The plugin's engine: keeps the ingest port setting, declares the device agents' settings and
 * owns the relay thread that carries the appliances' messages to the device agents, and the link
 * (one ZeroMQ context) that the relay and the agents share.
 */
class Engine: public nx::sdk::analytics::Engine, public DiagnosticSink, public LogSink
{
public:
    /**
     * Starts the link's ZeroMQ context and the relay thread; throws std::system_error if it
     * cannot (EMFILE when too few descriptors are left). The plugin's engines take the default
     * options; a test may shorten the relay's start-up wait or move its loopback endpoint, which
     * only outside subscribers use: the engine's device agents subscribe in-process.
     */
    explicit Engine(RelayOptions relayOptions = {});

    /** Stops and joins the relay thread: a stop wakes it at once, in its start-up wait too. */
    ~Engine() override;

    /** The ingest port in effect: the latest delivered setting, or the default the relay took. */
    std::int32_t servicePort() const { return m_servicePort; }

    /** For the relay: to the server's handler. */
    void pushDiagnosticEvent(Level level, std::string caption, std::string description) override;

    /** For the relay: a line with the engine's print prefix, as it stands at the time. */
    void printLine(std::string_view text) override;

protected:
    nx::sdk::Result<nx::sdk::analytics::IDeviceAgent*> doObtainDeviceAgent(
        const nx::sdk::IDeviceInfo* deviceInfo) override;
    std::string manifestString() const override;
    nx::sdk::Result<const nx::sdk::ISettingsResponse*> settingsReceived() override;

private:
    /**
     * Tells the server (an event, and the response's error for the setting) and the log of the
     * access settings refused, and the log of CURVE's public key.
     */
    void followIngestAccess(const EngineSettings& settings, nx::sdk::SettingsResponse& response);

    void threadFuncZeromqLoop(StopSignal& stop, const RelayOptions& options);

private:
    std::atomic<std::int32_t> m_servicePort;
    IngestAccessSettings m_ingestAccess; //< Who may feed the cameras: the relay reads it.
    const std::shared_ptr<RelayLink> m_link; //< The agents keep it as long as they need it.
    StoppableThread m_thread; //< Last: see StoppableThread.
};

} // namespace nx::vms_server_plugins::analytics::sample
