/*
 * Turns one SDK diagnostic event into a flat JSON object, with the sender's id stored under a key
 * that tells its kind.
 */
#include "diagnostic_json.h"

#include <stdexcept>

namespace korvalith::tool {

using nx::sdk::analytics::IPluginDiagnosticEvent;

const char* diagnosticLevelName(IPluginDiagnosticEvent::Level level)
{
    switch (level)
    {
        case IPluginDiagnosticEvent::Level::info: return "info";
        case IPluginDiagnosticEvent::Level::warning: return "warning";
        case IPluginDiagnosticEvent::Level::error: return "error";
    }
    // Reached by a value outside the three levels, since the switch has no default.
    return "unknown";
}

nlohmann::json diagnosticToJson(const DiagnosticSource& source, const IPluginDiagnosticEvent* event)
{
    if (!event)
        throw std::invalid_argument("no diagnostic event");
    // A null text becomes an empty string, since std::string cannot be built from null.
    const auto text = [](const char* value) { return std::string(value ? value : ""); };
    return {
        {source.kind == DiagnosticSource::Kind::device ? "device" : "engine", source.id},
        {"diagnostic", diagnosticLevelName(event->level())},
        {"caption", text(event->caption())},
        {"description", text(event->description())},
    };
}

} // namespace korvalith::tool
