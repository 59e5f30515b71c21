#include "environment.h"

namespace nx::vms_server_plugins::analytics::sample {

namespace {

class RealEnvironment final: public Environment
{
public:
    Clock::time_point now() override { return Clock::now(); }

    void poll(zmq::pollitem_t* items, std::size_t count, Clock::time_point until) override
    {
        zmq::poll(items, count, timeoutUntil(until));
    }

    bool receive(zmq::socket_t& socket, zmq::message_t& message, Clock::time_point until) override
    {
        // The receive's own timeout: ZeroMQ then waits on the socket's mailbox alone, where its
        // poll would look at the socket before and after the wait as well.
        socket.set(zmq::sockopt::rcvtimeo, static_cast<int>(timeoutUntil(until).count()));
        return socket.recv(message, zmq::recv_flags::none).has_value();
    }

    bool pause(Clock::time_point until, const StopSignal& stop) override
    {
        return stop.waitUntil(until);
    }

private:
    /** Rounded up: a poll must not end before `until` and spin through its last millisecond. */
    static std::chrono::milliseconds timeoutUntil(Clock::time_point until)
    {
        const auto left = until - Clock::now();
        if (left <= Clock::duration::zero())
            return std::chrono::milliseconds(0);
        return std::chrono::ceil<std::chrono::milliseconds>(left);
    }
};

} // namespace

Environment& Environment::real()
{
    static RealEnvironment environment;
    return environment;
}

} // namespace nx::vms_server_plugins::analytics::sample
