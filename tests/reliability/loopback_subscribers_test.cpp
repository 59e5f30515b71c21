// Subscribers of the loopback endpoint from outside the plugin hold only what they are given: a
// ninth at a time is refused at its handshake, a connection's subscriptions past 64 are not
// applied and one that goes on sending them is closed, subscribers that never read hold a few messages each, not the relay's memory, and a
// flood of them leaves the descriptors to the appliances and the cameras.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include <gtest/gtest.h>
#include <zmq.hpp>

#include <engine/outside_admission.h>
#include <protocol/endpoints.h>
#include <tests/support/process_probes/free_ports.h>
#include <tests/support/process_probes/process_usage.h>
#include <tests/support/process_probes/tcp_ports.h>

#include "appliance_messages.h"
#include "counting_handler.h"
#include "plugin_session.h"
#include "scratch_work_dir.h"
#include "test_appliance.h"

namespace korvalith::test {
namespace {

using namespace std::chrono_literals;
using nx::vms_server_plugins::analytics::sample::OutsideBounds;

constexpr std::size_t kMaxSubscribers = 8;
constexpr int kMaxSubscriptions = 64;
constexpr std::int64_t kMebibyte = 1024 * 1024;

/** A camera that the engine does not have: its messages reach outside subscribers alone. */
const std::string kOtherCamera = deviceIdOfCamera(9);
const std::string kMarkedCamera = deviceIdOfCamera(8);

/** The engine with an appliance feeding it, and outside subscribers in a context of the test's. */
class LoopbackSubscribers: public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_appliance.waitForSubscriber(20s)); }

    zmq::socket_t subscriber(std::vector<std::string> topics, int receiveHighWaterMark = 1000, bool connect = true)
    {
        zmq::socket_t socket(m_context, zmq::socket_type::sub);
        socket.set(zmq::sockopt::linger, 0);
        socket.set(zmq::sockopt::rcvhwm, receiveHighWaterMark);
        socket.set(zmq::sockopt::rcvbuf, 4096);
        for (const std::string& topic: topics)
            socket.set(zmq::sockopt::subscribe, topic);
        if (connect)
            socket.connect(m_loopbackEndpoint);
        return socket;
    }

    /**
     * Sends messages of this camera until each socket has received one of them, reading what
     * they get; false when that takes longer than the timeout.
     */
    bool untilEachReceives(std::vector<zmq::socket_t*> sockets, const std::string& camera,
        std::vector<std::string>* received = nullptr, std::chrono::seconds timeout = 20s)
    {
        std::vector<bool> got(sockets.size(), false);
        for (const auto end = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < end;)
        {
            (void) m_appliance.send(metaMessage(camera, 1));
            std::this_thread::sleep_for(10ms);
            for (std::size_t i = 0; i < sockets.size(); ++i)
            {
                zmq::message_t message;
                while (sockets[i]->recv(message, zmq::recv_flags::dontwait))
                {
                    if (received)
                        received->push_back(message.to_string());
                    got[i] = got[i] || message.to_string_view().find(camera.substr(1, 36)) != std::string::npos;
                }
            }
            if (std::all_of(got.begin(), got.end(), [](bool g) { return g; }))
                return true;
        }
        return false;
    }

    ScratchWorkDir m_workDir{std::string("loopback_subscribers_")
        + testing::UnitTest::GetInstance()->current_test_info()->name()};
    const std::string m_loopbackEndpoint = freeLoopbackEndpoint();
    PluginSession m_session{relayOptionsAt(m_loopbackEndpoint)};
    const int m_ingestPort = m_session.waitForIngestPort();
    TestAppliance m_appliance{m_ingestPort, 4};
    zmq::context_t m_context;
};

/** Whether the socket's handshake is refused (the peer's ZAP answer) within the timeout. */
bool refusedAtHandshake(zmq::context_t& context, zmq::socket_t& socket, const std::string& loopbackEndpoint,
    std::chrono::milliseconds timeout)
{
    zmq::socket_t events(context, zmq::socket_type::pair);
    events.set(zmq::sockopt::linger, 0);
    events.set(zmq::sockopt::rcvtimeo, static_cast<int>(timeout.count()));
    const std::string endpoint = "inproc://refused-subscriber";
    if (zmq_socket_monitor(socket.handle(), endpoint.c_str(), ZMQ_EVENT_HANDSHAKE_FAILED_AUTH) != 0)
        return false;
    events.connect(endpoint);
    socket.connect(loopbackEndpoint);
    zmq::message_t event;
    return events.recv(event).has_value();
}

TEST_F(LoopbackSubscribers, aSubscriberPastTheEighthIsRefusedAndGetsNothingWhileTheFirstEightAreServed)
{
    std::vector<zmq::socket_t> first;
    std::vector<zmq::socket_t*> firstPointers;
    for (std::size_t i = 0; i < kMaxSubscribers; ++i)
        first.push_back(subscriber({""}));
    for (auto& socket: first)
        firstPointers.push_back(&socket);
    ASSERT_TRUE(untilEachReceives(firstPointers, kOtherCamera));

    zmq::socket_t ninth(m_context, zmq::socket_type::sub);
    ninth.set(zmq::sockopt::linger, 0);
    ninth.set(zmq::sockopt::subscribe, "");
    ASSERT_TRUE(refusedAtHandshake(m_context, ninth, m_loopbackEndpoint, 10s));

    // The first eight get the messages sent after the refusal; the ninth, none of them.
    EXPECT_TRUE(untilEachReceives(firstPointers, kMarkedCamera));
    zmq::message_t message;
    EXPECT_FALSE(ninth.recv(message, zmq::recv_flags::dontwait));

    // A place that is given up is taken again.
    first.pop_back();
    firstPointers.pop_back();
    zmq::socket_t next = subscriber({""});
    firstPointers.push_back(&next);
    EXPECT_TRUE(untilEachReceives(firstPointers, kOtherCamera));
}

TEST_F(LoopbackSubscribers, aConnectionGetsNoSubscriptionPastItsSixtyFourth)
{
    // The 1st matches the marked camera; once it is served, 63 that match nothing and a 65th for
    // everything, sent in this order over the connection.
    zmq::socket_t socket = subscriber({metaMessage(kMarkedCamera, 1).substr(0, 50)});
    std::vector<std::string> received;
    ASSERT_TRUE(untilEachReceives({&socket}, kMarkedCamera, &received));
    for (int i = 1; i < kMaxSubscriptions; ++i)
        socket.set(zmq::sockopt::subscribe, "no such topic " + std::to_string(i));
    socket.set(zmq::sockopt::subscribe, "");
    // A round trip, by which the relay has read them.
    ASSERT_TRUE(untilEachReceives({&socket}, kMarkedCamera, &received));
    // Messages of another camera sent before one more of the marked camera: they would come first.
    for (int i = 0; i < 20; ++i)
        (void) m_appliance.send(metaMessage(kOtherCamera, i));
    ASSERT_TRUE(untilEachReceives({&socket}, kMarkedCamera, &received));
    for (const std::string& message: received)
        EXPECT_EQ(message.find(kOtherCamera.substr(1, 36)), std::string::npos) << message.substr(0, 60);
}

// ZeroMQ keeps every subscription a connection sends until the connection closes, applied or not:
// one that goes on past 256 refused ones is closed, so a flood of them holds no more.
TEST_F(LoopbackSubscribers, aConnectionThatGoesOnSubscribingPastItsBoundIsClosed)
{
    constexpr int kRefusedBeforeClose = 256;
    zmq::socket_t socket = subscriber({metaMessage(kMarkedCamera, 1).substr(0, 50)});
    socket.set(zmq::sockopt::reconnect_ivl, -1); //< closed for good: no new connection sends them again
    zmq::socket_t events(m_context, zmq::socket_type::pair);
    events.set(zmq::sockopt::linger, 0);
    events.set(zmq::sockopt::rcvtimeo, 20000);
    ASSERT_EQ(zmq_socket_monitor(socket.handle(), "inproc://flooding-subscriber", ZMQ_EVENT_DISCONNECTED), 0);
    events.connect("inproc://flooding-subscriber");
    ASSERT_TRUE(untilEachReceives({&socket}, kMarkedCamera));

    // Its 64 are taken; as many refused as it may send leave it connected.
    for (int i = 1; i < kMaxSubscriptions + kRefusedBeforeClose; ++i)
        socket.set(zmq::sockopt::subscribe, "no such topic " + std::to_string(i));
    ASSERT_TRUE(untilEachReceives({&socket}, kMarkedCamera));
    zmq::message_t event;
    events.set(zmq::sockopt::rcvtimeo, 0);
    EXPECT_FALSE(events.recv(event).has_value()) << "closed before its bound";

    events.set(zmq::sockopt::rcvtimeo, 20000);
    socket.set(zmq::sockopt::subscribe, "one too many");
    EXPECT_TRUE(events.recv(event).has_value()) << "not closed past its bound";
}

TEST_F(LoopbackSubscribers, threeSubscribersThatNeverReadHoldAFewMessagesEachNotTheRelaysMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address checker keeps freed blocks in quarantine: what the process holds is no reading of the queues";
#endif
    std::vector<zmq::socket_t> stalled;
    std::vector<zmq::socket_t*> pointers;
    for (int i = 0; i < 3; ++i)
        stalled.push_back(subscriber({""}, /*receiveHighWaterMark*/ 1));
    for (auto& socket: stalled)
        pointers.push_back(&socket);
    ASSERT_TRUE(untilEachReceives(pointers, kOtherCamera));

    // From here on they read nothing; 1 MB messages flow at about 40 a second.
    const std::int64_t before = residentBytes();
    std::int64_t most = before;
    const std::string message = paddedMetaMessage(kOtherCamera, 1000 * 1000);
    for (int sent = 0; sent < 240;)
    {
        if (m_appliance.send(message))
            ++sent;
        std::this_thread::sleep_for(25ms);
        most = std::max(most, residentBytes());
    }
    EXPECT_LE(most - before, 3 * 16 * kMebibyte + 40 * kMebibyte)
        << (most - before) / kMebibyte << " MiB more at the most";
}

#if !defined(_WIN32)
TEST_F(LoopbackSubscribers, fourHundredConnectionsLeaveANewApplianceAndACameraAddedMeanwhileServed)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address checker's runtime needs descriptors of its own";
#endif
    constexpr int kConnections = 400;
    // The subscribers' sockets first, each with its mailbox; one refused comes back only after
    // the test, so that the flood is 400 connections and not a churn of them.
    std::vector<zmq::socket_t> flood;
    for (int i = 0; i < kConnections; ++i)
    {
        flood.push_back(subscriber({""}, /*receiveHighWaterMark*/ 1, /*connect*/ false));
        flood.back().set(zmq::sockopt::reconnect_ivl, 60000);
    }
    // Then room for their connections and a few hundred more: not for the engine's side of 400
    // connections too.
    const int loopbackPort = nx::vms_server_plugins::analytics::sample::portOf(m_loopbackEndpoint);
    const auto before = tcpConnectionsOnPort(loopbackPort);
    ASSERT_TRUE(before) << "/proc/net/tcp cannot be read";
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(descriptorCount() + kConnections + 150);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    for (auto& socket: flood)
        socket.connect(m_loopbackEndpoint);
    // Until the flood has been answered: it was seen (many connections open at once, or many
    // closed), and no more than the subscribers let in are left open. While the engine has yet to
    // refuse a pile of them, the descriptors may stand at the limit itself, with none left for the
    // camera and the appliance below.
    const int letIn = static_cast<int>(OutsideBounds{}.maxSubscribers);
    int mostOpen = 0; //< Both ends of a connection count: both are this process's.
    for (const auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;)
    {
        // Not read while no descriptor is left: the flood is not answered yet.
        if (const auto counts = tcpConnectionsOnPort(loopbackPort))
        {
            mostOpen = std::max(mostOpen, counts->open);
            const bool seen = mostOpen >= kConnections / 4 || counts->closed - before->closed >= kConnections / 2;
            if (seen && counts->open <= 2 * letIn + 4)
                break;
        }
        std::this_thread::sleep_for(20ms);
    }
    const auto handler = nx::sdk::makePtr<CountingHandler>();
    const auto agent = m_session.addAgent(kCameraA, handler.get());
    pushVideoFrame(*agent, wallClockUs());
    TestAppliance appliance(m_ingestPort);
    const bool subscribed = appliance.waitForSubscriber(20s);
    for (const auto end = std::chrono::steady_clock::now() + 20s;
        subscribed && handler->objects() == 0 && std::chrono::steady_clock::now() < end;)
    {
        (void) appliance.send(metaMessage(kCameraA, 1));
        std::this_thread::sleep_for(50ms);
    }
    const auto delivered = handler->objects();
    flood.clear();
    setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_TRUE(subscribed) << "the new appliance got no subscription";
    EXPECT_GT(delivered, 0) << "the camera added meanwhile got nothing";
}
#endif

} // namespace
} // namespace korvalith::test
