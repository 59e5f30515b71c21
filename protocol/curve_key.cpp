/*
 * Checks CURVE keys by length and alphabet alone, without decoding them, and applies that check to
 * each entry of a list setting.
 */
#include "curve_key.h"

namespace nx::vms_server_plugins::analytics::sample {

namespace {

/** Z85's 85 characters, in the order of their values. */
constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

} // namespace

bool isCurveKeyText(std::string_view text)
{
    return text.size() == kCurveKeyTextLength
        && text.find_first_not_of(kZ85Alphabet) == std::string_view::npos;
}

ParsedList<std::string> parseCurveKeyList(std::string_view text)
{
    // A text that is empty or holds only separators gives no items and no badEntry.
    return parseList<std::string>(text,
        [](std::string_view entry) -> std::optional<std::string>
        {
            if (!isCurveKeyText(entry))
                return std::nullopt;
            // Copied, since the entry is only a view into the caller's text.
            return std::string(entry);
        });
}

} // namespace nx::vms_server_plugins::analytics::sample
