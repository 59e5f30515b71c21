/*
 * Decides from the text alone whether an endpoint's port can be bound, before ZeroMQ sees it;
 * neither scheme nor host is checked.
 */
#include "relay_endpoints.h"

#include <algorithm>
#include <cctype>

namespace nx::vms_server_plugins::analytics::sample {

namespace {

constexpr std::string_view kAnyPort = "*";
constexpr std::string_view::size_type kMaxPortDigits = 5;
constexpr long kMaxPort = 65535;

bool isDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

bool hasBindablePort(std::string_view endpoint)
{
    const auto separator = endpoint.rfind(':');
    if (separator == std::string_view::npos)
        return false;

    const std::string_view port = endpoint.substr(separator + 1);
    if (port == kAnyPort)
        return true;
    // Five digits at most keep std::stol from overflowing: "70000" gets through to the range
    // check, "000080" is refused here. A sign is no digit, so "-1" fails too.
    if (port.empty() || port.size() > kMaxPortDigits || !std::all_of(port.begin(), port.end(), isDigit))
        return false;
    return std::stol(std::string(port)) <= kMaxPort;
}

} // namespace nx::vms_server_plugins::analytics::sample
