#include "service_port.h"

#include <cctype>
#include <limits>

namespace nx::vms_server_plugins::analytics::sample {

namespace {

using Limits = std::numeric_limits<std::int32_t>;

bool isSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool isDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

std::int32_t parseServicePort(std::string_view text)
{
    auto position = text.begin();
    while (position != text.end() && isSpace(*position))
        ++position;

    bool negative = false;
    if (position != text.end() && (*position == '+' || *position == '-'))
        negative = *position++ == '-';

    // Accumulated as a magnitude in 64 bits and clamped as soon as it leaves the range, so that
    // no digit count can overflow.
    const std::int64_t limit =
        negative ? -static_cast<std::int64_t>(Limits::min()) : Limits::max();
    std::int64_t magnitude = 0;
    for (; position != text.end() && isDigit(*position); ++position)
    {
        magnitude = magnitude * 10 + (*position - '0');
        if (magnitude > limit)
            magnitude = limit;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

} // namespace nx::vms_server_plugins::analytics::sample
