/*
 * Puts the loops' waits on a clock that only advance() moves. poll(), receive() and pause() go
 * through one wait(), which enters its end time in m_waitEnds and then alternates between asking
 * its condition and sleeping up to 1 ms. The test's side calls settle(), which reads those end
 * times, before it moves the time. One mutex guards the time, the end times and the count of
 * waits.
 */
#include "manual_environment.h"

#include <iterator>

namespace korvalith::test {

namespace {

using namespace std::chrono_literals;

/** How long a loop's wait goes without looking at its sockets and its stop. */
constexpr auto kLookInterval = 1ms;

/** How long a test waits for its loops at most. */
constexpr auto kSettleTimeout = 5s;

} // namespace

ManualEnvironment::Clock::time_point ManualEnvironment::now()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_now;
}

template<typename Ready>
void ManualEnvironment::wait(Clock::time_point until, Ready ready)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_waitsBegun;
    const auto end = m_waitEnds.insert(until);
    m_changed.notify_all();
    while (m_now < until)
    {
        // Released during the look, so that now() and advance() on other threads need not wait for
        // it.
        lock.unlock();
        const bool done = ready();
        lock.lock();
        if (done)
            break;
        m_changed.wait_for(lock, kLookInterval);
    }
    m_waitEnds.erase(end);
    m_changed.notify_all();
}

void ManualEnvironment::poll(zmq::pollitem_t* items, std::size_t count, Clock::time_point until)
{
    // The items' revents are those of the last look, the one after the wait.
    const auto anyReady = [&]
    {
        zmq::poll(items, count, std::chrono::milliseconds(0));
        for (std::size_t i = 0; i < count; ++i)
        {
            if (items[i].revents != 0)
                return true;
        }
        return false;
    };
    // A wait whose end is not after the current time never asks anyReady, so the look below is
    // what fills revents then.
    wait(until, anyReady);
    (void) anyReady();
}

bool ManualEnvironment::receive(zmq::socket_t& socket, zmq::message_t& message, Clock::time_point until)
{
    zmq::pollitem_t item{socket.handle(), 0, ZMQ_POLLIN, 0};
    poll(&item, 1, until);
    return (item.revents & ZMQ_POLLIN) != 0 && socket.recv(message, zmq::recv_flags::dontwait).has_value();
}

bool ManualEnvironment::pause(Clock::time_point until, const StopSignal& stop)
{
    wait(until, [&] { return stop.requested(); });
    return !stop.requested();
}

void ManualEnvironment::advance(Clock::duration step)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_now += step;
    m_changed.notify_all();
}

bool ManualEnvironment::settle(std::size_t loops)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Ends at or before m_now do not count: such a loop has yet to wake. At 100 ms with ends at
    // 100 and 150 ms, settle(2) holds out until the first loop waits anew.
    return m_changed.wait_for(lock, kSettleTimeout,
        [&]
        {
            return static_cast<std::size_t>(
                std::distance(m_waitEnds.upper_bound(m_now), m_waitEnds.end())) >= loops;
        });
}

bool ManualEnvironment::waitForWaitsBegun(std::uint64_t count)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, kSettleTimeout, [&] { return m_waitsBegun >= count; });
}

std::uint64_t ManualEnvironment::waitsBegun()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_waitsBegun;
}

bool ManualEnvironment::step(std::size_t loops, Clock::duration step, int steps)
{
    for (int i = 0; i < steps; ++i)
    {
        if (!settle(loops))
            return false;
        advance(step);
    }
    // Nothing settles after the last advance: the loops may still be handling that timeout.
    return true;
}

} // namespace korvalith::test
