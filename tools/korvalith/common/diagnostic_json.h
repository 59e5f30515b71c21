#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include <nx/sdk/analytics/i_plugin_diagnostic_event.h>

namespace korvalith::tool {

/** Who sent a diagnostic event: a device agent, by its device id, or the engine, by its id. */
struct DiagnosticSource
{
    enum class Kind { device, engine };

    Kind kind;
    std::string id;
};

/**
 * One diagnostic event as `korvalith host` prints it beside the packets, read through the SDK
 * interface alone:
 *   {"device"|"engine": ID, "diagnostic": "info"|"warning"|"error", "caption", "description"}
 * Throws std::invalid_argument for a null event.
 */
nlohmann::json diagnosticToJson(const DiagnosticSource& source, const nx::sdk::analytics::IPluginDiagnosticEvent* event);

/** The level's name as the line gives it. */
const char* diagnosticLevelName(nx::sdk::analytics::IPluginDiagnosticEvent::Level level);

} // namespace korvalith::tool
