// The loopback endpoint serves only subscribers outside the plugin: the cameras are served
// in-process whoever holds it, and `korvalith tap` sees there every message that the relay carries.

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zmq.hpp>

#include <protocol/endpoints.h>

#include <tests/support/process_probes/free_ports.h>

#include "appliance_messages.h"
#include "korvalith_runs.h"

namespace korvalith::test {
namespace {

using nx::vms_server_plugins::analytics::sample::kLoopbackEndpoint;

constexpr int kMessages = 20;
constexpr int kTapBurst = 8;

std::string numberedEvent(int number)
{
    return captionedEventMessage(kCameraA, "message " + std::to_string(number));
}

/** The packets that the host prints for camera A, up to `count`, within the timeout. */
std::size_t packetsOfCameraA(HostRun& run, std::size_t count)
{
    return run.packetsByDevice(count, 20s)[kCameraA].size();
}

TEST(LoopbackEndpoint, aCameraIsServedWhileAnotherProcessHoldsItAndThatProcessLearnsNothing)
{
    // Taken before the host starts, by a publisher that would see every subscription.
    zmq::context_t context;
    zmq::socket_t holder(context, zmq::socket_type::xpub);
    holder.set(zmq::sockopt::linger, 0);
    holder.set(zmq::sockopt::xpub_verbose, 1);
    try
    {
        holder.bind(kLoopbackEndpoint);
    }
    catch (const zmq::error_t& e)
    {
        GTEST_SKIP() << "this user cannot bind " << kLoopbackEndpoint << ": " << e.what();
    }

    const int port = freeTcpPort();
    HostRun run({"--port", std::to_string(port)});
    ASSERT_TRUE(run.waitUntilReady()) << run.process().errText();
    ASSERT_TRUE(run.waitForRelay(port));
    EXPECT_TRUE(run.waitForLogText(std::string("threadFuncZeromqLoop the cameras are served in-process; "
        "only outside subscribers wait for ") + kLoopbackEndpoint, 0s));

    std::vector<std::string> messages;
    for (int number = 1; number <= kMessages; ++number)
        messages.push_back(numberedEvent(number));
    ASSERT_EQ(sendMessages(port, messages, run.workDirectory()), 0);
    // An event and its object for each message.
    EXPECT_EQ(packetsOfCameraA(run, 2 * kMessages), static_cast<std::size_t>(2 * kMessages));

    zmq::pollitem_t item{holder.handle(), 0, ZMQ_POLLIN, 0};
    EXPECT_EQ(zmq::poll(&item, 1, std::chrono::milliseconds(0)), 0)
        << "the process that holds the endpoint heard from the plugin";
    EXPECT_EQ(run.quit(), 0);
}

TEST(LoopbackEndpoint, tapSeesEveryRelayedMessageWhileTheCamerasAreServed)
{
    const int port = freeTcpPort();
    HostRun run({"--port", std::to_string(port)});
    ASSERT_TRUE(run.waitUntilReady()) << run.process().errText();
    ASSERT_TRUE(run.waitForRelay(port));
    if (run.waitForLogText(std::string("bind error ") + kLoopbackEndpoint, 0s))
        GTEST_SKIP() << "this user's engine cannot bind " << kLoopbackEndpoint;
    ChildProcess tap({kToolPath, "tap", "--from", kLoopbackEndpoint, "--duration", "60"});

    // Tap listens once a probe comes through; the host's packets of the probes are drained.
    int probes = 0;
    bool listening = false;
    while (!listening && probes < 50)
    {
        ASSERT_EQ(sendMessages(port, {captionedEventMessage(kCameraA, "probe " + std::to_string(++probes))},
            run.workDirectory()), 0);
        listening = tap.out().waitForText("probe ", 500ms).has_value();
    }
    ASSERT_TRUE(listening) << "tap never received a message";
    EXPECT_EQ(packetsOfCameraA(run, 2 * probes), static_cast<std::size_t>(2 * probes));

    // In bursts that an outside subscriber's queue of 16 always holds: ZeroMQ counts a queue's
    // messages as sent on only by eights, so up to 7 of those before may still count.
    std::vector<std::string> messages;
    std::set<std::string> tapped;
    for (int first = 1; first <= kMessages; first += kTapBurst)
    {
        std::vector<std::string> burst;
        for (int number = first; number < first + kTapBurst && number <= kMessages; ++number)
            burst.push_back(numberedEvent(number));
        ASSERT_EQ(sendMessages(port, burst, run.workDirectory()), 0);
        messages.insert(messages.end(), burst.begin(), burst.end());
        while (tapped.size() < messages.size())
        {
            const auto line = tap.out().next(10s);
            if (!line)
                break;
            if (line->find("probe ") == std::string::npos)
                tapped.insert(*line);
        }
    }
    EXPECT_EQ(tapped, std::set<std::string>(messages.begin(), messages.end()));
    EXPECT_EQ(packetsOfCameraA(run, 2 * kMessages), static_cast<std::size_t>(2 * kMessages));
    EXPECT_EQ(run.quit(), 0);
}

} // namespace
} // namespace korvalith::test
