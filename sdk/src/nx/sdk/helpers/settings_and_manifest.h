#pragma once

#include <functional>
#include <string>

#include <nx/sdk/i_settings_response.h>
#include <nx/sdk/i_string.h>
#include <nx/sdk/i_string_map.h>
#include <nx/sdk/result.h>

#include "settings_store.h"

namespace nx::sdk {

/** How a helper base logs the settings maps that the server sends it. */
struct SettingsLog
{
    const std::string& printPrefix;
    /** The log line and the error text for a null map. */
    const char* nullMapText;
    /** Whether every map received is logged. */
    bool logsReceived;
};

/**
 * The setSettings() of the helper bases: a null map is refused as invalid and logged; any other is
 * merged into `store`, logged when the log says so, and answered by `settingsReceived()`. A failure
 * on the way is logged and becomes an internal error.
 */
Result<const ISettingsResponse*> receiveSettings(SettingsStore& store, const IStringMap* settings,
    const SettingsLog& log, const std::function<Result<const ISettingsResponse*>()>& settingsReceived);

/** The manifest() of the helper bases: the text as a string object, a failure an internal error. */
Result<const IString*> manifestResult(const std::function<std::string()>& manifestString);

} // namespace nx::sdk
