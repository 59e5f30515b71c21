#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * How often one source (the engine, or one camera) tells the server of each kind of fault, so
 * that a flood of bad input cannot flood the server: the first occurrence of a kind goes out at
 * once; after that, at most one event of the kind a minute, standing for the occurrences since
 * the last one and carrying the detail of the first of them.
 *
 * The caller passes the time and sends the events; nothing here reads a clock or locks. `Kind`
 * is an enumeration whose values run from 0 to `kKinds` - 1.
 */
template<typename Kind, std::size_t kKinds, typename Detail>
class DiagnosticLimit
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr Clock::duration kInterval = std::chrono::minutes(1);

    /** One event to send: what it stands for, and the detail of the first occurrence of those. */
    struct Event
    {
        Kind kind;
        std::size_t count;
        Detail detail;
    };

    /** Counts one occurrence: its event, to send now, or nothing while the kind's minute runs. */
    std::optional<Event> occurred(Kind kind, Detail detail, Clock::time_point now)
    {
        State& state = m_states[index(kind)];
        ++state.count;
        if (!state.firstDetail)
            state.firstDetail = std::move(detail);
        if (state.sent && now - state.lastSent < kInterval)
            return std::nullopt;
        return take(kind, state, now);
    }

    /** The events of the kinds whose minute is over and that have occurred since their last one. */
    std::vector<Event> takeDue(Clock::time_point now)
    {
        std::vector<Event> due;
        for (std::size_t i = 0; i < kKinds; ++i)
        {
            State& state = m_states[i];
            if (state.count != 0 && now - state.lastSent >= kInterval)
                due.push_back(take(static_cast<Kind>(i), state, now));
        }
        return due;
    }

private:
    struct State
    {
        bool sent = false;
        Clock::time_point lastSent;
        std::size_t count = 0;
        std::optional<Detail> firstDetail;
    };

    static std::size_t index(Kind kind) { return static_cast<std::size_t>(kind); }

    static Event take(Kind kind, State& state, Clock::time_point now)
    {
        Event event{kind, state.count, std::move(*state.firstDetail)};
        state.sent = true;
        state.lastSent = now;
        state.count = 0;
        state.firstDetail.reset();
        return event;
    }

    std::array<State, kKinds> m_states{};
};

} // namespace nx::vms_server_plugins::analytics::sample
