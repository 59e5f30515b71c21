#include "view_engine_state.h"

#include <algorithm>
#include <optional>

#include <protocol/endpoints.h>
#include <protocol/log_labels.h>

namespace korvalith::tool {

namespace {

using nx::vms_server_plugins::analytics::sample::kBindErrorLabel;
using nx::vms_server_plugins::analytics::sample::kBindLabel;
using nx::vms_server_plugins::analytics::sample::kLoopbackEndpoint;
using nx::vms_server_plugins::analytics::sample::kNoPortLabel;

/**
 * The engine's print prefix: "[engine", then, once the server has named the engine, at most ten
 * characters of "_" and its id, then "..}] ".
 */
constexpr std::string_view kPrefixStart = "[engine";
constexpr std::string_view kPrefixEnd = "..}] ";
constexpr std::size_t kMaxIdPart = 10;
/** The relay's lines, right after the prefix: "threadFuncZeromqLoop<label><value>". */
constexpr std::string_view kRelayFunction = "threadFuncZeromqLoop";
constexpr std::string_view kStartLabel = " start!!";
constexpr std::string_view kTerminatedLabel = " terminated!!";
/** After the endpoint of a failed binding: ": " and the library's error text. */
constexpr std::string_view kReasonSeparator = ": ";
/** What the relay binds: "tcp://" and an address, without blanks. */
constexpr std::string_view kEndpointStart = "tcp://";

bool consume(std::string_view& text, std::string_view start)
{
    if (text.substr(0, start.size()) != start)
        return false;
    text.remove_prefix(start.size());
    return true;
}

/** The line after the engine's prefix and the relay's name; nothing when it is not the relay's. */
std::optional<std::string_view> relayPart(std::string_view line)
{
    if (!consume(line, kPrefixStart))
        return std::nullopt;
    const auto end = line.find(kPrefixEnd);
    if (end == std::string_view::npos || end > kMaxIdPart || (end > 0 && line.front() != '_'))
        return std::nullopt;
    if (line.substr(0, end).find_first_of("[] ") != std::string_view::npos)
        return std::nullopt;
    line.remove_prefix(end + kPrefixEnd.size());
    if (!consume(line, kRelayFunction))
        return std::nullopt;
    return line;
}

bool isEndpoint(std::string_view text)
{
    return text.size() > kEndpointStart.size() && text.substr(0, kEndpointStart.size()) == kEndpointStart
        && text.find(' ') == std::string_view::npos;
}

} // namespace

bool EngineState::line(const std::string& logLine)
{
    auto rest = relayPart(logLine);
    if (!rest)
        return false;
    if (*rest == kStartLabel)
    {
        m_phase = "starting";
        m_endpoints.clear();
        m_endpointsLeftOut = 0;
        m_loopback = Loopback::binding;
        m_loopbackReason.clear();
        return true;
    }
    if (*rest == kNoPortLabel)
    {
        // In place of the ingest's bind: the loopback endpoint's came before it, as before that one.
        const bool changed = m_loopback == Loopback::binding;
        if (changed)
            m_loopback = Loopback::bound;
        return changed;
    }
    if (*rest == kTerminatedLabel)
    {
        m_phase = "stopped";
        return true;
    }
    if (consume(*rest, kBindErrorLabel))
    {
        const auto separator = rest->find(kReasonSeparator);
        const auto name = rest->substr(0, separator);
        if (separator == std::string_view::npos || !isEndpoint(name))
            return false;
        set(name, false, rest->substr(separator + kReasonSeparator.size()));
        return true;
    }
    if (consume(*rest, kBindLabel))
    {
        if (!isEndpoint(*rest))
            return false;
        set(*rest, true, {});
        return true;
    }
    return false;
}

void EngineState::set(std::string_view name, bool listening, std::string_view reason)
{
    m_phase = "running";
    if (name == kLoopbackEndpoint)
    {
        m_loopback = listening ? Loopback::bound : Loopback::notBound;
        m_loopbackReason = std::string(reason);
        return;
    }
    // Another endpoint's line: the loopback endpoint's bind came before it, and a failure would
    // have come before it too.
    if (m_loopback == Loopback::binding)
        m_loopback = Loopback::bound;

    const auto found = std::find_if(m_endpoints.begin(), m_endpoints.end(),
        [name](const Endpoint& endpoint) { return endpoint.name == name; });
    if (found != m_endpoints.end())
        m_endpoints.erase(found);
    m_endpoints.push_back({std::string(name), listening, std::string(reason)});
    if (m_endpoints.size() > kMaxEndpoints)
    {
        m_endpoints.pop_front();
        ++m_endpointsLeftOut;
    }
}

nlohmann::json EngineState::toJson() const
{
    nlohmann::json endpoints = nlohmann::json::array();
    for (const auto& endpoint: m_endpoints)
    {
        endpoints.push_back({
            {"endpoint", endpoint.name},
            {"state", endpoint.listening ? "listening" : "retrying"},
            {"reason", endpoint.reason},
        });
    }
    static const char* const kLoopbackStates[] = {"unknown", "binding", "bound", "not bound"};
    return {
        {"phase", m_phase},
        {"endpoints", endpoints},
        {"endpointsLeftOut", m_endpointsLeftOut},
        {"loopback", {
            {"endpoint", kLoopbackEndpoint},
            {"state", kLoopbackStates[static_cast<int>(m_loopback)]},
            {"reason", m_loopbackReason},
        }},
    };
}

} // namespace korvalith::tool
