/*
 * Wraps argument checks as CLI11 validators, which accept with an empty text and reject by
 * returning the message.
 */
#include "option_checks.h"

#include <stdexcept>
#include <string>

#include "camera_id.h"

namespace korvalith::tool {

CLI::Validator cameraIdCheck()
{
    return CLI::Validator(
        [](std::string& id) -> std::string
        {
            try
            {
                // Called just to see whether it throws; the result is dropped, so the option keeps
                // the braces that were typed.
                cameraIdWithoutBraces(id);
                return {};
            }
            catch (const std::invalid_argument& e)
            {
                return e.what();
            }
        },
        "");
}

CLI::Validator positiveNumberCheck()
{
    return CLI::Validator(
        [](std::string& text) -> std::string
        {
            double value = 0;
            // NaN is rejected as well, since it does not compare greater than 0.
            if (CLI::detail::lexical_cast(text, value) && value > 0)
                return {};
            return "must be a number greater than 0, not '" + text + "'";
        },
        "");
}

} // namespace korvalith::tool
