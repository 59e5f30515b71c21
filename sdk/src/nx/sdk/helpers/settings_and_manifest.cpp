/*
 * Carries out the settings and manifest steps around a caller's callback, turning standard
 * exceptions into error results.
 */
#include "settings_and_manifest.h"

#include <exception>

#include <nx/kit/debug.h>

#include "string.h"

namespace nx::sdk {

Result<const ISettingsResponse*> receiveSettings(SettingsStore& store, const IStringMap* settings,
    const SettingsLog& log, const std::function<Result<const ISettingsResponse*>()>& settingsReceived)
{
    // Refused before the store is touched, so the settings held so far stay as they were.
    if (!settings)
    {
        NX_PRINT_WITH_PREFIX(log.printPrefix) << log.nullMapText;
        return error(ErrorCode::invalidParams, log.nullMapText);
    }
    try
    {
        // Merging comes first so that the callback reads the new values from the store; if the
        // callback then fails, the merge is not undone.
        const std::string received = store.merge(*settings);
        if (log.logsReceived)
            NX_PRINT_WITH_PREFIX(log.printPrefix) << "Received settings: " << received;
        return settingsReceived();
    }
    catch (const std::exception& e)
    {
        NX_PRINT_WITH_PREFIX(log.printPrefix) << "setSettings: " << e.what();
        return error(ErrorCode::internalError, e.what());
    }
}

Result<const IString*> manifestResult(const std::function<std::string()>& manifestString)
{
    try
    {
        // The new String starts with one reference, which releasePtr() passes on to the caller.
        return makePtr<String>(manifestString()).releasePtr();
    }
    catch (const std::exception& e)
    {
        return error(ErrorCode::internalError, e.what());
    }
}

} // namespace nx::sdk
