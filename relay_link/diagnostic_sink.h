#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nx/sdk/analytics/i_plugin_diagnostic_event.h>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * Where the diagnostic events of a camera or of the engine go: to the server, which shows them to
 * its users. Each event has a short caption and a description that says what happened, where, and
 * what to do.
 */
class DiagnosticSink
{
public:
    using Level = nx::sdk::analytics::IPluginDiagnosticEvent::Level;

    virtual ~DiagnosticSink() = default;

    virtual void pushDiagnosticEvent(Level level, std::string caption, std::string description) = 0;
};

/** The kinds of fault that one source reports: each kind's level and caption, in one table. */
struct DiagnosticKindText
{
    DiagnosticSink::Level level;
    const char* caption;
};

/** "1 message", "3 messages": a count with its noun. */
std::string counted(std::size_t count, std::string_view singular, std::string_view plural);

/** What an event that stands for more than one occurrence adds: " (3 times since the last notice)". */
std::string timesSinceLastNotice(std::size_t count);

} // namespace nx::vms_server_plugins::analytics::sample
