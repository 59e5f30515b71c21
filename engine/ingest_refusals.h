#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <map>
#include <string>

#include <loop_kit/diagnostic_limit.h>
#include <relay_link/diagnostic_sink.h>

#include "relay_log.h"

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The connections that the ingest port refused, told to the operator: the warning event "Ingest
 * connections refused" and one log line, both at once for the first refusal and then at most once
 * a minute (DiagnosticLimit), with the counts by reason since the last and the addresses that
 * caused most. At most kTrackedAddresses addresses are counted apiece in a minute, so that a
 * flood from many addresses costs no more memory than one from a few.
 *
 * For the relay thread alone; the caller passes the time.
 */
class IngestRefusals
{
public:
    using Clock = std::chrono::steady_clock;

    enum class Reason { notAllowed, key, tooManyFromAddress, tooManyInAll, timeout, count };

    static constexpr std::size_t kTrackedAddresses = 64;
    static constexpr std::size_t kShownAddresses = 3;

    /** What the texts say of the bounds. The sink and the log must outlive this. */
    struct Bounds
    {
        int connectionsPerAddress;
        int connections;
        std::chrono::milliseconds handshakeInterval;
    };

    IngestRefusals(DiagnosticSink& sink, const RelayLog& log, Bounds bounds):
        m_sink(sink), m_log(log), m_bounds(bounds)
    {
    }

    /** One connection refused; the address is empty where it is not known. */
    void refused(Reason reason, const std::string& address, Clock::time_point now);

    void sendDue(Clock::time_point now);

private:
    enum class Kind { refused, count };
    struct NoDetail {};
    using Limit = DiagnosticLimit<Kind, static_cast<std::size_t>(Kind::count), NoDetail>;

    void send(const Limit::Event& event);
    std::string description(std::size_t count) const;

private:
    DiagnosticSink& m_sink;
    const RelayLog& m_log;
    const Bounds m_bounds;
    Limit m_limit;
    std::array<std::size_t, static_cast<std::size_t>(Reason::count)> m_byReason{};
    std::map<std::string, std::size_t> m_byAddress;
};

} // namespace nx::vms_server_plugins::analytics::sample
