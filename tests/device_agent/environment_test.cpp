#include <chrono>
#include <future>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include <loop_kit/environment.h>
#include <loop_kit/stop_signal.h>
#include <loop_kit/wake_publisher.h>

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The product's waits end when the stop is asked for, however far off their end is, the poll and
// the receive by the loop's wake and the pause by the signal itself.
TEST(RealEnvironment, AStopEndsAPollAReceiveAndAPauseAtOnce)
{
    enum class Wait { poll, receive, pause };
    Environment& environment = Environment::real();
    zmq::context_t context;
    WakePublisher wakes(context);
    for (const Wait kind: {Wait::poll, Wait::receive, Wait::pause})
    {
        SCOPED_TRACE(kind == Wait::poll ? "poll" : kind == Wait::receive ? "receive" : "pause");
        const std::string topic = wakes.newTopic();
        zmq::socket_t socket(context, zmq::socket_type::sub);
        socket.connect(wakes.endpoint());
        socket.set(zmq::sockopt::subscribe, topic);
        zmq::pollitem_t item{socket.handle(), 0, ZMQ_POLLIN, 0};
        zmq::message_t received;
        StopSignal stop;
        const StopSignal::Wake wake(stop, [&] { wakes.wake(topic); });

        std::promise<void> waiting;
        auto waited = std::async(std::launch::async,
            [&]
            {
                waiting.set_value();
                const auto until = environment.now() + 10s;
                if (kind == Wait::poll)
                {
                    environment.poll(&item, 1, until);
                }
                else if (kind == Wait::receive)
                {
                    EXPECT_TRUE(environment.receive(socket, received, until));
                }
                else
                {
                    EXPECT_FALSE(environment.pause(until, stop));
                }
            });
        waiting.get_future().wait();
        // As the relay does at its turns: the publisher takes in the new subscription, which a wake
        // sent within a millisecond of the last one would otherwise find missing.
        wakes.takeInCommands();

        const auto start = Clock::now();
        stop.request();
        ASSERT_EQ(waited.wait_for(5s), std::future_status::ready);
        EXPECT_LT(Clock::now() - start, 100ms);
        if (kind == Wait::poll)
        {
            ASSERT_TRUE(socket.recv(received, zmq::recv_flags::dontwait));
        }
        if (kind != Wait::pause)
        {
            EXPECT_TRUE(WakePublisher::isWake(received.to_string_view()));
        }
    }
}

TEST(RealEnvironment, AWaitWithoutInputEndsAtItsTimeAndNotBefore)
{
    Environment& environment = Environment::real();
    zmq::context_t context;
    zmq::socket_t socket(context, zmq::socket_type::sub);
    zmq::pollitem_t item{socket.handle(), 0, ZMQ_POLLIN, 0};

    auto until = environment.now() + 30ms;
    environment.poll(&item, 1, until);
    EXPECT_GE(environment.now(), until);
    EXPECT_EQ(item.revents, 0);

    zmq::message_t message;
    until = environment.now() + 30ms;
    EXPECT_FALSE(environment.receive(socket, message, until));
    EXPECT_GE(environment.now(), until);
}

// A receive takes the message that is there, in order, without waiting for its time; the wake
// of the stop test above is one that comes while it waits.
TEST(RealEnvironment, AReceiveTakesTheMessagesThatAreThere)
{
    Environment& environment = Environment::real();
    zmq::context_t context;
    zmq::socket_t sender(context, zmq::socket_type::pair);
    zmq::socket_t receiver(context, zmq::socket_type::pair);
    sender.bind("inproc://receive");
    receiver.connect("inproc://receive");
    sender.send(zmq::str_buffer("first"));
    sender.send(zmq::str_buffer("second"));

    zmq::message_t message;
    const auto start = Clock::now();
    for (const std::string_view expected: {"first", "second"})
    {
        ASSERT_TRUE(environment.receive(receiver, message, environment.now() + 10s));
        EXPECT_EQ(message.to_string_view(), expected);
    }
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_FALSE(environment.receive(receiver, message, environment.now()));
}

// A stop asked for before the loop arranges its wake is in the flag alone; the wake is not called
// later, and a pause that begins after it ends at once.
TEST(StopSignal, AStopBeforeTheWakeIsInTheFlagAndEndsAPauseAtOnce)
{
    StopSignal stop;
    stop.request();
    int wakes = 0;
    {
        const StopSignal::Wake wake(stop, [&] { ++wakes; });
        stop.request();
    }
    const auto start = Clock::now();

    EXPECT_FALSE(Environment::real().pause(Clock::now() + 60s, stop));
    EXPECT_LT(Clock::now() - start, 100ms);
    EXPECT_EQ(wakes, 0);
}

TEST(WakePublisher, TopicsAreNoPrefixOfEachOtherNorOfAMessage)
{
    zmq::context_t context;
    WakePublisher wakes(context);
    std::string topics[12];
    for (auto& topic: topics)
        topic = wakes.newTopic();

    EXPECT_NE(topics[11].rfind(topics[0], 0), 0u) << "topic 1 is a prefix of topic 12";
    EXPECT_TRUE(WakePublisher::isWake(topics[3]));
    for (const std::string message: {"{\"id\":\"1\"}", "", " wake 1 ", "wake 1 "})
        EXPECT_FALSE(WakePublisher::isWake(message)) << message;
}

} // namespace
} // namespace korvalith::test
