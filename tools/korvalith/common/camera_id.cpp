#include "camera_id.h"

#include <algorithm>
#include <stdexcept>

namespace korvalith::tool {

namespace {

/** A quote, a backslash or a control byte would break the JSON text the id is written into. */
bool fitsUnescapedInJsonString(std::string_view text)
{
    return std::none_of(text.begin(), text.end(),
        [](char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; });
}

/** Position of the quote that ends the JSON string starting at `begin`, skipping escaped characters. */
std::string::size_type closingQuote(const std::string& text, std::string::size_type begin)
{
    for (auto i = begin; i < text.size(); ++i)
    {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i;
    }
    return std::string::npos;
}

} // namespace

std::string cameraIdWithoutBraces(std::string_view id)
{
    if (id.size() >= 2 && id.front() == '{' && id.back() == '}')
        id = id.substr(1, id.size() - 2);
    if (id.empty())
        throw std::invalid_argument("the camera id is empty");
    if (!fitsUnescapedInJsonString(id))
        throw std::invalid_argument("the camera id contains a quote, a backslash or a control character");
    return std::string(id);
}

std::string cameraSubscriptionPrefix(std::string_view id)
{
    return nx::vms_server_plugins::analytics::sample::makeZeromqFilter("{" + cameraIdWithoutBraces(id) + "}");
}

bool rewriteSourceId(std::string& message, std::string_view idWithoutBraces)
{
    if (message.compare(0, kSourceIdPrefix.size(), kSourceIdPrefix) != 0)
        return false;
    const auto end = closingQuote(message, kSourceIdPrefix.size());
    if (end == std::string::npos)
        return false;
    message.replace(kSourceIdPrefix.size(), end - kSourceIdPrefix.size(), idWithoutBraces);
    return true;
}

} // namespace korvalith::tool
