/*
 * Builds a new Engine from the stored relay options for each request and hands out the manifest as
 * JSON text.
 */
#include "plugin.h"

#include <system_error>

#include <nx/kit/debug.h>

#include <engine/engine.h>

#include "plugin_manifest.h"

namespace nx::vms_server_plugins::analytics::sample {

using namespace nx::sdk;
using namespace nx::sdk::analytics;

Result<IEngine*> Plugin::doObtainEngine()
{
    try
    {
        // The caller takes over the reference; only a std::system_error becomes an error result,
        // other exceptions pass through.
        return makePtr<Engine>(m_relayOptions).releasePtr();
    }
    catch (const std::system_error& e)
    {
        const std::string message = std::string("Unable to start the relay thread: ") + e.what();
        NX_PRINT << "doObtainEngine: " << message;
        return error(ErrorCode::internalError, message);
    }
}

std::string Plugin::manifestString() const
{
    return pluginManifest().dump();
}

} // namespace nx::vms_server_plugins::analytics::sample
