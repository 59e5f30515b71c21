/*
 * Splits KEY=VALUE texts into settings. The command line check runs the same parser as the
 * conversion, so both accept the same texts.
 */
#include "setting_argument.h"

#include <stdexcept>

namespace korvalith::tool {

Setting parseSetting(std::string_view text)
{
    const auto separator = text.find('=');
    if (separator == std::string_view::npos)
        throw std::invalid_argument("'" + std::string(text) + "' is not KEY=VALUE");
    if (separator == 0)
        throw std::invalid_argument("'" + std::string(text) + "' has no key before '='");
    // "a=b=c" gives key "a" and value "b=c"; for "a=" the second substr starts at the end of the
    // text, which is allowed and gives an empty value.
    return {std::string(text.substr(0, separator)), std::string(text.substr(separator + 1))};
}

Settings parseSettings(const std::vector<std::string>& texts)
{
    Settings settings;
    settings.reserve(texts.size());
    // One bad text throws out of the loop, so the caller gets the full list or none.
    for (const auto& text: texts)
        settings.push_back(parseSetting(text));
    return settings;
}

CLI::Validator settingCheck()
{
    return CLI::Validator(
        [](std::string& text) -> std::string
        {
            try
            {
                parseSetting(text);
                return {};
            }
            catch (const std::invalid_argument& e)
            {
                return e.what();
            }
        },
        "");
}

} // namespace korvalith::tool
