#pragma once

#include <string>
#include <utility>

#include <engine/ingest_relay.h>
#include <nx/sdk/analytics/helpers/plugin.h>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * What the server loads: the plugin manifest and a new engine for every request. Each engine's
 * relay takes the options given here: the server's plugin (createNxPlugin) the product's own, a
 * test that hosts the plugin in its process its own endpoints.
 */
class Plugin: public nx::sdk::analytics::Plugin
{
public:
    explicit Plugin(RelayOptions relayOptions = {}): m_relayOptions(std::move(relayOptions)) {}

protected:
    /** A failure to start the engine's relay thread becomes an error result. */
    nx::sdk::Result<nx::sdk::analytics::IEngine*> doObtainEngine() override;

    std::string manifestString() const override;

private:
    const RelayOptions m_relayOptions;
};

} // namespace nx::vms_server_plugins::analytics::sample
