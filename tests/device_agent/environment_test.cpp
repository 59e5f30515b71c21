#include <chrono>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include <loop_kit/environment.h>
#include <loop_kit/stop_signal.h>
#include <loop_kit/wake_publisher.h>

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The product's waits end when the stop is asked for, however far off their end is, the poll by
// the loop's wake and the pause by the signal itself.
TEST(RealEnvironment, AStopEndsAPollAndAPauseAtOnce)
{
    Environment& environment = Environment::real();
    zmq::context_t context;
    WakePublisher wakes(context);
    for (const bool polling: {true, false})
    {
        SCOPED_TRACE(polling ? "poll" : "pause");
        const std::string topic = wakes.newTopic();
        zmq::socket_t socket(context, zmq::socket_type::sub);
        socket.connect(wakes.endpoint());
        socket.set(zmq::sockopt::subscribe, topic);
        zmq::pollitem_t item{socket.handle(), 0, ZMQ_POLLIN, 0};
        StopSignal stop;
        const StopSignal::Wake wake(stop, [&] { wakes.wake(topic); });

        std::promise<void> waiting;
        auto waited = std::async(std::launch::async,
            [&]
            {
                waiting.set_value();
                const auto until = environment.now() + 10s;
                if (polling)
                    environment.poll(&item, 1, until);
                else
                    EXPECT_FALSE(environment.pause(until, stop));
            });
        waiting.get_future().wait();

        const auto start = Clock::now();
        stop.request();
        ASSERT_EQ(waited.wait_for(5s), std::future_status::ready);
        EXPECT_LT(Clock::now() - start, 100ms);
        if (polling)
        {
            zmq::message_t message;
            ASSERT_TRUE(socket.recv(message, zmq::recv_flags::dontwait));
            EXPECT_TRUE(WakePublisher::isWake(message.to_string_view()));
        }
    }
}

TEST(RealEnvironment, APollWithoutInputEndsAtItsTimeAndNotBefore)
{
    Environment& environment = Environment::real();
    zmq::context_t context;
    zmq::socket_t socket(context, zmq::socket_type::sub);
    zmq::pollitem_t item{socket.handle(), 0, ZMQ_POLLIN, 0};
    const auto until = environment.now() + 30ms;

    environment.poll(&item, 1, until);

    EXPECT_GE(environment.now(), until);
    EXPECT_EQ(item.revents, 0);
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
