/*
 * Tallies each refusal by reason and by address, then puts it to a rate limiter. When the limiter
 * yields an event, at once or later through sendDue(), the tallies become one text for both the
 * log and the sink. Sending clears them, so the next text starts from zero.
 */
#include "ingest_refusals.h"

#include <algorithm>
#include <vector>

namespace nx::vms_server_plugins::analytics::sample {

namespace {

constexpr const char* kCaption = "Ingest connections refused";
constexpr const char* kLogLabel = " ingest connections refused: ";

} // namespace

void IngestRefusals::refused(Reason reason, const std::string& address, Clock::time_point now)
{
    ++m_byReason[static_cast<std::size_t>(reason)];
    // Once the map is full, a known address still counts but a new one is left out, so these
    // counts can add up to less than those by reason.
    if (!address.empty() && (m_byAddress.size() < kTrackedAddresses || m_byAddress.count(address) != 0))
        ++m_byAddress[address];
    if (const auto event = m_limit.occurred(Kind::refused, {}, now))
        send(*event);
}

void IngestRefusals::sendDue(Clock::time_point now)
{
    for (const auto& event: m_limit.takeDue(now))
        send(event);
}

void IngestRefusals::send(const Limit::Event& event)
{
    // Built before the tallies are cleared, since description() reads them.
    const std::string text = description(event.count);
    m_byReason.fill(0);
    m_byAddress.clear();
    m_log.line(kLogLabel, text);
    m_sink.pushDiagnosticEvent(DiagnosticSink::Level::warning, kCaption, text);
}

std::string IngestRefusals::description(std::size_t count) const
{
    // Whole seconds, cut off: 5000 ms gives 5, 900 ms gives 0.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_bounds.handshakeInterval);
    // Indexed by Reason: the order must match the enum, and a new reason needs its text here.
    const std::string reasons[] = {
        " from an address that AllowedAppliances does not list",
        " without CURVE, or with a wrong or unlisted key",
        " beyond " + std::to_string(m_bounds.connectionsPerAddress) + " at a time from one address",
        " beyond " + std::to_string(m_bounds.connections) + " at a time in all",
        " that did not finish the handshake within " + std::to_string(seconds.count()) + " s",
    };
    std::string text = counted(count, "connection", "connections") + " to the ingest port "
        + (count == 1 ? "was" : "were") + " refused";
    const char* separator = ": ";
    for (std::size_t i = 0; i < m_byReason.size(); ++i)
    {
        if (m_byReason[i] == 0)
            continue;
        text += separator + std::to_string(m_byReason[i]) + reasons[i];
        separator = "; ";
    }
    std::vector<std::pair<std::string, std::size_t>> addresses(m_byAddress.begin(), m_byAddress.end());
    // Highest count first, ties by address: b 7, a 5, c 5.
    std::sort(addresses.begin(), addresses.end(),
        [](const auto& a, const auto& b) { return a.second > b.second || (a.second == b.second && a.first < b.first); });
    if (!addresses.empty())
    {
        text += ". Most came from ";
        for (std::size_t i = 0; i < addresses.size() && i < kShownAddresses; ++i)
            text += (i == 0 ? "" : ", ") + addresses[i].first + " (" + std::to_string(addresses[i].second) + ")";
    }
    return text + ".";
}

} // namespace nx::vms_server_plugins::analytics::sample
