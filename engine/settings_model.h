#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The pieces of a settings model, the form from which the server draws a settings page: the
 * plugin's and the device agents' models are built of them, member order as the server shows it.
 */
namespace settings_model {

using Json = nlohmann::ordered_json;

/** A model whose page shows one group box of `items` under `caption`. */
Json oneGroupModel(const char* caption, Json items);

Json checkBox(const char* name, const char* caption, bool defaultValue);

Json spinBox(const char* name, const char* caption, std::int32_t defaultValue, std::int32_t minValue,
    std::int32_t maxValue);

/** A one-line text, empty by default; the description is shown beside it. */
Json textField(const char* name, const char* caption, const char* description);

} // namespace settings_model

} // namespace nx::vms_server_plugins::analytics::sample
