/*
 * Formats amounts for the tool's printed lines from the arguments alone, with no state kept
 * between calls.
 */
#include "english_counts.h"

#include <cmath>
#include <cstdio>

namespace korvalith::tool {

std::string counted(std::uint64_t count, std::string_view singular, std::string_view plural)
{
    std::string text = std::to_string(count) + " ";
    if (count == 1)
        text += singular;
    else if (plural.empty())
        text.append(singular).append("s");
    else
        text += plural;
    return text;
}

std::string secondsText(double seconds)
{
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.3f", seconds);
    std::string text = digits;
    // Zeros go only after a point, so 14.000 ends as 14 and 0.250 as 0.25, while inf and nan stay
    // whole.
    if (std::isfinite(seconds) && text.find('.') != std::string::npos)
    {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    return text + " s";
}

} // namespace korvalith::tool
