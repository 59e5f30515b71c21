#pragma once

#include <mutex>
#include <string>

#include <nx/kit/debug.h>
#include <nx/sdk/analytics/i_plugin_diagnostic_event.h>
#include <nx/sdk/ptr.h>

namespace nx::sdk::analytics {

/**
 * What the engine and device agent bases do with a diagnostic event: hand it to the server's
 * handler under the base's lock, as the metadata push does; without a handler, drop it with a log
 * line that names its caption. The print prefix is read under the lock too.
 */
template<typename Handler>
void pushDiagnosticEventToHandler(std::mutex& mutex, const Ptr<Handler>& handler,
    const std::string& printPrefix, Ptr<IPluginDiagnosticEvent> event)
{
    if (!event)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    if (handler)
        handler->handlePluginDiagnosticEvent(event.get());
    else
        NX_PRINT_WITH_PREFIX(printPrefix) << "No handler: diagnostic event dropped: " << event->caption();
}

} // namespace nx::sdk::analytics
