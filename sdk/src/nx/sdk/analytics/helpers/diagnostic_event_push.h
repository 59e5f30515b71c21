#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <nx/kit/debug.h>
#include <nx/sdk/analytics/i_plugin_diagnostic_event.h>
#include <nx/sdk/ptr.h>

namespace nx::sdk::analytics {

/**
 * What the engine and device agent bases do with a diagnostic event: hand it to the server's
 * handler, under the base's lock as the metadata push does.
 *
 * A base starts its work (the engine's relay, an agent's subscription) before the server has set
 * its handler, and a fault met at once would be lost: until the first handler is set, events are
 * held (at most kMaxHeld), and handed to it when it is. Once the server has had a handler, an
 * event without one is dropped with a log line that names its caption, as is one beyond the bound.
 * The caller holds the base's lock for every call; the print prefix is read under it too.
 */
template<typename Handler>
class DiagnosticEventPush
{
public:
    static constexpr std::size_t kMaxHeld = 16;

    void push(const Ptr<Handler>& handler, const std::string& printPrefix, Ptr<IPluginDiagnosticEvent> event)
    {
        if (!event)
            return;
        if (handler)
            handler->handlePluginDiagnosticEvent(event.get());
        else if (!m_handlerSet && m_held.size() < kMaxHeld)
            m_held.push_back(std::move(event));
        else
            NX_PRINT_WITH_PREFIX(printPrefix) << "No handler: diagnostic event dropped: " << event->caption();
    }

    /** The server has set this handler: the events held for it, in their order. */
    void handlerSet(const Ptr<Handler>& handler)
    {
        if (!handler)
            return;
        m_handlerSet = true;
        for (const auto& event: std::exchange(m_held, {}))
            handler->handlePluginDiagnosticEvent(event.get());
    }

private:
    bool m_handlerSet = false;
    std::vector<Ptr<IPluginDiagnosticEvent>> m_held;
};

} // namespace nx::sdk::analytics
