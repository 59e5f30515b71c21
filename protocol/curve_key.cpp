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

} // namespace nx::vms_server_plugins::analytics::sample
