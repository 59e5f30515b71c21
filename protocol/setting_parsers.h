#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * A check box setting as the server writes it: 1 for the text "true" exactly, 0 for anything else
 * (another letter case, surrounding blanks, "1", and the empty text of a key never sent).
 */
std::int32_t parseFlag(std::string_view text);

/**
 * The leading decimal integer of a ServicePort setting, read like C's atoi: leading white space
 * skipped, an optional sign, then the digits up to the first non-digit; 0 when there are none.
 *
 * Unlike atoi it is defined for every text: a number beyond the 32-bit range saturates to the
 * nearest end of it. No port range is applied: 0, negative and too large ports are the relay's
 * business.
 */
std::int32_t parseServicePort(std::string_view text);

/**
 * A whole text as a C integer literal with automatic base: leading white space and a sign allowed;
 * "0x" or "0X" introduces hexadecimal, a leading 0 octal, anything else is decimal. Nothing when
 * the text is empty, holds anything after the number, or leaves the signed 32-bit range.
 */
std::optional<std::int32_t> parseInt32Literal(const std::string& text);

/**
 * The entries of a list setting (AllowedAppliances, AllowedApplianceKeys): the text split at
 * commas and blanks (spaces, tabs, line ends), any run of them one separator; no entry is empty.
 */
std::vector<std::string_view> listEntries(std::string_view text);

/** A list setting's items in their order, or the first entry that is not an item. */
template<typename Item>
struct ParsedList
{
    std::vector<Item> items;
    std::optional<std::string> badEntry;
};

/**
 * Parses each entry with `parseItem` (an entry's text to an optional item): the value is refused
 * as a whole at its first bad entry, so that a typo never narrows or widens a list by itself.
 */
template<typename Item, typename ParseItem>
ParsedList<Item> parseList(std::string_view text, ParseItem parseItem)
{
    ParsedList<Item> parsed;
    for (const std::string_view entry: listEntries(text))
    {
        std::optional<Item> item = parseItem(entry);
        if (!item)
            return {{}, std::string(entry)};
        parsed.items.push_back(std::move(*item));
    }
    return parsed;
}

} // namespace nx::vms_server_plugins::analytics::sample
