#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include <nx/sdk/analytics/helpers/engine.h>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The plugin's engine: keeps the ingest port setting, declares the device agents' settings and
 * owns the relay thread that carries the appliances' messages to the device agents.
 */
class Engine: public nx::sdk::analytics::Engine
{
public:
    /** Starts the relay thread; throws std::system_error if it cannot. */
    Engine();

    /** Stops and joins the relay thread: within about a second once its start-up wait is over. */
    ~Engine() override;

    /** The ingest port in effect: the latest delivered setting, or the default the relay took. */
    std::int32_t servicePort() const { return m_servicePort; }

protected:
    nx::sdk::Result<nx::sdk::analytics::IDeviceAgent*> doObtainDeviceAgent(
        const nx::sdk::IDeviceInfo* deviceInfo) override;
    std::string manifestString() const override;
    nx::sdk::Result<const nx::sdk::ISettingsResponse*> settingsReceived() override;

private:
    void threadFuncZeromqLoop();

private:
    std::thread m_thread;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<std::int32_t> m_servicePort;
};

} // namespace nx::vms_server_plugins::analytics::sample
