#include "setting_parsers.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace nx::vms_server_plugins::analytics::sample {

namespace {

constexpr std::string_view kTrue = "true";

constexpr std::string_view kListSeparators = ", \t\r\n";

/** strtoll's choice of base from the text's own prefix. */
constexpr int kAutomaticBase = 0;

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

std::int32_t parseFlag(std::string_view text)
{
    return text == kTrue ? 1 : 0;
}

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

std::optional<std::int32_t> parseInt32Literal(const std::string& text)
{
    if (text.empty())
        return std::nullopt;

    const char* const begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, kAutomaticBase);

    // Comparing with the text's own end also refuses a text cut short by an embedded zero byte.
    if (end != begin + text.size() || errno == ERANGE)
        return std::nullopt;
    if (value < std::numeric_limits<std::int32_t>::min()
        || value > std::numeric_limits<std::int32_t>::max())
    {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::vector<std::string_view> listEntries(std::string_view text)
{
    std::vector<std::string_view> entries;
    for (auto start = text.find_first_not_of(kListSeparators); start != std::string_view::npos;)
    {
        const auto end = text.find_first_of(kListSeparators, start);
        entries.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        start = end == std::string_view::npos ? end : text.find_first_not_of(kListSeparators, end);
    }
    return entries;
}

} // namespace nx::vms_server_plugins::analytics::sample
