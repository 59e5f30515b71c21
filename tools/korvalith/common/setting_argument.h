#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

namespace korvalith::tool {

/** One setting as the server delivers it: a key and its value, both texts. */
struct Setting
{
    std::string key;
    std::string value;

    bool operator==(const Setting& other) const { return key == other.key && value == other.value; }
};

/** In the order given; a later entry for the same key wins, as in the map the plugin receives. */
using Settings = std::vector<Setting>;

/**
 * Reads "KEY=VALUE": the key is the text before the first '=', the value everything after it,
 * possibly empty or holding further '='. Throws std::invalid_argument when there is no '=' or
 * the key is empty.
 */
Setting parseSetting(std::string_view text);

Settings parseSettings(const std::vector<std::string>& texts);

/** Accepts what parseSetting() takes. */
CLI::Validator settingCheck();

} // namespace korvalith::tool
