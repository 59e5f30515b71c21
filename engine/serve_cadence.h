#pragma once

#include <chrono>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * When the relay takes in the sockets beside its ingest socket (its publisher's commands, its
 * wake, the ingest guard's ZAP handler and monitor, the outside publisher's, the wake publisher's
 * commands): at every turn while messages come one by one, and once every kBusyInterval while they
 * come back to back.
 * Each socket that a poll waits on costs that turn a system call or two, so that a busy relay that
 * polled them all at every turn paid for them with every message; while it waits only for the
 * next message, its poll ends within kBusyInterval, and a stop is seen as soon.
 *
 * A value of the relay thread; it reads no clock: the turn gives it the time.
 */
class ServeCadence
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr Clock::duration kBusyInterval = std::chrono::milliseconds(10);

    /**
     * Whether this turn takes in the other sockets: always after a turn that forwarded nothing
     * (relayBusy false), else once kBusyInterval has passed since the last turn that did.
     */
    bool due(bool relayBusy, Clock::time_point now);

    /** While not due: until when a poll for the next message may wait, at most kBusyInterval on. */
    Clock::time_point nextDue() const { return m_nextBusyServe; }

private:
    Clock::time_point m_nextBusyServe{};
};

} // namespace nx::vms_server_plugins::analytics::sample
