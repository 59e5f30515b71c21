#pragma once

#include <string>

#include <nx/sdk/analytics/helpers/plugin.h>

namespace nx::vms_server_plugins::analytics::sample {

/** What the server loads: the plugin manifest and a new engine for every request. */
class Plugin: public nx::sdk::analytics::Plugin
{
public:
    Plugin() = default;

protected:
    /** A failure to start the engine's relay thread becomes an error result. */
    nx::sdk::Result<nx::sdk::analytics::IEngine*> doObtainEngine() override;

    std::string manifestString() const override;
};

} // namespace nx::vms_server_plugins::analytics::sample
