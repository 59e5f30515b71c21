#pragma once

#include <string>

#include <nx/sdk/analytics/i_plugin_diagnostic_event.h>
#include <nx/sdk/helpers/ref_countable.h>

namespace nx::sdk::analytics {

/** A notice for the server's users: its level, a short caption and what happened, where, what to do. */
class PluginDiagnosticEvent final: public RefCountable<IPluginDiagnosticEvent>
{
public:
    PluginDiagnosticEvent(Level level, std::string caption, std::string description):
        m_level(level), m_caption(std::move(caption)), m_description(std::move(description))
    {
    }

    IRefCountable* queryInterface(const char* id) override
    {
        return queryInterfaceOf<IPluginDiagnosticEvent, IRefCountable>(this, id);
    }

    Level level() const override { return m_level; }
    const char* caption() const override { return m_caption.c_str(); }
    const char* description() const override { return m_description.c_str(); }

private:
    const Level m_level;
    const std::string m_caption;
    const std::string m_description;
};

} // namespace nx::sdk::analytics
