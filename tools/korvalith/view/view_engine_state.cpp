#include "view_engine_state.h"

#include <string_view>

namespace korvalith::tool {

namespace {

// The relay's lines: "<prefix>threadFuncZeromqLoop<label><value>".
constexpr std::string_view kRelayFunction = "threadFuncZeromqLoop";
constexpr std::string_view kStartLabel = " start!!";
constexpr std::string_view kTerminatedLabel = " terminated!!";
constexpr std::string_view kBindLabel = " bind ";
constexpr std::string_view kBindErrorLabel = " bind error ";
// After the endpoint of a failed binding: ": " and the library's error text.
constexpr std::string_view kReasonSeparator = ": ";

bool startsWith(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

} // namespace

bool EngineState::line(const std::string& logLine)
{
    const auto function = logLine.find(kRelayFunction);
    if (function == std::string::npos)
        return false;
    const std::string_view rest = std::string_view(logLine).substr(function + kRelayFunction.size());
    if (startsWith(rest, kStartLabel))
    {
        m_phase = "starting";
        m_endpoints.clear();
        return true;
    }
    if (startsWith(rest, kTerminatedLabel))
    {
        m_phase = "stopped";
        return true;
    }
    if (startsWith(rest, kBindErrorLabel))
    {
        const std::string_view failure = rest.substr(kBindErrorLabel.size());
        const auto separator = failure.find(kReasonSeparator);
        Endpoint& endpoint = m_endpoints[std::string(failure.substr(0, separator))];
        endpoint.listening = false;
        endpoint.reason = separator == std::string_view::npos
            ? std::string() : std::string(failure.substr(separator + kReasonSeparator.size()));
        m_phase = "running";
        return true;
    }
    if (startsWith(rest, kBindLabel))
    {
        Endpoint& endpoint = m_endpoints[std::string(rest.substr(kBindLabel.size()))];
        endpoint.listening = true;
        endpoint.reason.clear();
        m_phase = "running";
        return true;
    }
    return false;
}

nlohmann::json EngineState::toJson() const
{
    nlohmann::json endpoints = nlohmann::json::array();
    for (const auto& [name, endpoint]: m_endpoints)
    {
        endpoints.push_back({
            {"endpoint", name},
            {"state", endpoint.listening ? "listening" : "retrying"},
            {"reason", endpoint.reason},
        });
    }
    return {{"phase", m_phase}, {"endpoints", endpoints}};
}

} // namespace korvalith::tool
