#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>

#include <loop_kit/environment.h>

namespace korvalith::test {

/**
 * An environment whose time stands still until the test moves it (advance()): a loop's poll ends
 * when a socket has input (a message or the loop's wake) or the test has moved the time past its
 * end; a pause, when the stop is asked for or the time is past its end. A test waits until its loops wait (settle()) before it
 * moves the time, so that each step of time is one poll timeout of each loop, however slow the
 * machine.
 *
 * Any thread may call it; the loops' waits look at their sockets and their stop every millisecond.
 */
class ManualEnvironment final: public nx::vms_server_plugins::analytics::sample::Environment
{
public:
    using StopSignal = nx::vms_server_plugins::analytics::sample::StopSignal;

    Clock::time_point now() override;
    void poll(zmq::pollitem_t* items, std::size_t count, Clock::time_point until) override;
    bool receive(zmq::socket_t& socket, zmq::message_t& message, Clock::time_point until) override;
    bool pause(Clock::time_point until, const StopSignal& stop) override;

    /** Moves the time on; the waits that end before the new time end. */
    void advance(Clock::duration step);

    /**
     * Waits (up to a few seconds of real time) until `loops` waits are under way that end after
     * now: whether they came.
     */
    bool settle(std::size_t loops);

    /** Waits until this many waits have begun since the start: whether they came in time. */
    bool waitForWaitsBegun(std::uint64_t count);
    std::uint64_t waitsBegun();

    /** settle(loops), then advance(step), `steps` times: each loop sees that many poll timeouts. */
    bool step(std::size_t loops, Clock::duration step, int steps = 1);

private:
    /** One wait of a loop: until `until` has come or `ready()`, asked every millisecond, is true. */
    template<typename Ready>
    void wait(Clock::time_point until, Ready ready);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    Clock::time_point m_now = Clock::time_point() + std::chrono::hours(1);
    std::multiset<Clock::time_point> m_waitEnds; //< Of the waits under way.
    std::uint64_t m_waitsBegun = 0;
};

} // namespace korvalith::test
