/*
 * Builds the JSON objects of a settings form: the caller collects the controls into an array,
 * which oneGroupModel() wraps as the page's single group box.
 */
#include "settings_model.h"

#include <utility>

namespace nx::vms_server_plugins::analytics::sample::settings_model {

Json oneGroupModel(const char* caption, Json items)
{
    // Json::array() fixes the one-item list as an array instead of leaving it to brace deduction,
    // which turns lists of string-keyed pairs into objects.
    return {
        {"type", "Settings"},
        {"items", Json::array({
            {
                {"type", "GroupBox"},
                {"caption", caption},
                {"items", std::move(items)},
            },
        })},
    };
}

Json checkBox(const char* name, const char* caption, bool defaultValue)
{
    return {
        {"type", "CheckBox"},
        {"name", name},
        {"caption", caption},
        {"defaultValue", defaultValue},
        {"value", defaultValue},
    };
}

// Writes the numbers as given, without comparing them: keeping the default within the range is the
// caller's part.
Json spinBox(const char* name, const char* caption, std::int32_t defaultValue, std::int32_t minValue,
    std::int32_t maxValue)
{
    return {
        {"type", "SpinBox"},
        {"name", name},
        {"caption", caption},
        {"defaultValue", defaultValue},
        {"minValue", minValue},
        {"maxValue", maxValue},
    };
}

Json textField(const char* name, const char* caption, const char* description)
{
    return {
        {"type", "TextField"},
        {"name", name},
        {"caption", caption},
        {"description", description},
        {"defaultValue", ""},
    };
}

} // namespace nx::vms_server_plugins::analytics::sample::settings_model
