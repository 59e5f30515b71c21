#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <optional>

#ifndef _WIN32
#include <sys/resource.h>

#include <tests/support/process_probes/free_ports.h>
#include <tests/support/process_probes/process_usage.h>
#include <tests/support/process_probes/tcp_ports.h>
#endif

#include <gtest/gtest.h>

#include <device_agent/exception_line_limit.h>
#include <device_agent/subscription_loop.h>
#include <engine/engine.h>
#include <protocol/endpoints.h>
#include <nx/sdk/helpers/device_info.h>

#include "agent_fixture.h"
#include "appliance_messages.h"
#include "manual_environment.h"
#include "recorded_packets.h"
#include "test_log.h"
#include "test_publisher.h"

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Kind = PacketSummary::Kind;
using nx::sdk::makePtr;

// Both ids start with the same eight digits, so kPrefix fits the log lines of either camera. Tests
// that pick out lines by it therefore run a single agent.
const std::string kCamera = "{0A0B0C0D-0000-4000-8000-000000000001}";
const std::string kOtherCamera = "{0A0B0C0D-0000-4000-8000-000000000002}";
const std::string kPrefix = "[device_{0A0B0C0D..}] ";

// 1000 seconds in microseconds, far more than the corrections used here, so a corrected time stays
// positive.
constexpr std::int64_t kFrameUs = 1'000'000'000;

/** A device agent as the server holds it: its handler set, and its subscription in place. */
struct ServedAgent
{
    ServedAgent(TestPublisher& publisher, const std::string& deviceId,
        Environment& environment = Environment::real())
        :
        agent(makeAgent(deviceId, publisher.link(), environment))
    {
        agent->setHandler(recorder.get());
        EXPECT_TRUE(publisher.waitForSubscription(agent->zeromqFilter()));
    }

    // Declared before the agent and so destroyed after it: the agent's thread may push packets
    // until the agent has ended.
    nx::sdk::Ptr<PacketRecorder> recorder = makePtr<PacketRecorder>();
    nx::sdk::Ptr<DeviceAgent> agent;
};

std::vector<Kind> kindsOf(const std::vector<PacketSummary>& packets)
{
    std::vector<Kind> kinds;
    for (const auto& packet: packets)
        kinds.push_back(packet.kind);
    return kinds;
}

std::vector<std::string> linesStartingWith(const TestLog& log, const std::string& start)
{
    std::vector<std::string> found;
    for (const auto& line: log.lines())
    {
        if (startsWith(line, start))
            found.push_back(line);
    }
    return found;
}

TEST(DeviceAgentLoopback, DropsEverythingBeforeTheFirstVideoFrameEvenWithTheDebugDump)
{
    const TestLog openedFirst; //< Before anything writes: it moves the log into the test's folder.
    TestPublisher publisher;
    ServedAgent served(publisher, kCamera);
    deliverSettings(*served.agent, {{"enableDebugDump", "true"}, {"enableMetadata", "true"}});
    // A second log, opened after the lines of the start-up and the settings, which is what lets
    // the test ask for an empty log below.
    const TestLog log;

    publisher.publish(eventMessage(kCamera));
    publisher.publish(metaMessage(kCamera));
    publisher.publish(truncatedMessage(kCamera));
    // There is nothing to wait for when nothing should happen. The pause gives the three messages
    // time to arrive, or the checks below would pass without having tested anything.
    std::this_thread::sleep_for(500ms);

    EXPECT_TRUE(served.recorder->packets.all().empty());
    EXPECT_TRUE(log.lines().empty());

    // The same agent with the same settings now delivers, so the silence before was due to the
    // missing frame. The single dump line below also shows that the three earlier messages were
    // dropped, not kept for later.
    deliverFrame(*served.agent, kFrameUs);
    publisher.publish(metaMessage(kCamera));
    ASSERT_TRUE(served.recorder->packets.waitForCount(1, 3s));
    EXPECT_EQ(linesStartingWith(log, kPrefix + "threadFuncZeromqProcess recv_msg: {").size(), 1u);
}

TEST(DeviceAgentLoopback, PushesCounterEventAndObjectPacketsInOrderAtTheCorrectedVideoTime)
{
    TestPublisher publisher;
    ServedAgent served(publisher, kCamera);
    deliverSettings(*served.agent,
        {{"showCounter", "true"}, {"enableMetadata", "true"}, {"timeCorrection", "-300"}});
    deliverFrame(*served.agent, kFrameUs);

    publisher.publish(eventMessage(kCamera));
    publisher.publish(eventAndMetaMessage(kCamera));

    ASSERT_TRUE(served.recorder->packets.waitForCount(7, 3s));
    const auto packets = served.recorder->packets.all();
    // The first row is the event message: the counter, the event and the event's object. The
    // second row is the combined message, which brings the same three and then the object of its
    // meta part.
    EXPECT_EQ(kindsOf(packets), (std::vector<Kind>{
        Kind::object, Kind::event, Kind::object,
        Kind::object, Kind::event, Kind::object, Kind::object}));
    EXPECT_EQ(packets[0].typeIds, std::vector<std::string>{"korvalith.plugin.obj_counter"});
    // Every counter object of the camera is one track of its own.
    EXPECT_EQ(packets[3].typeIds, std::vector<std::string>{"korvalith.plugin.obj_counter"});
    EXPECT_EQ(packets[3].trackIds, packets[0].trackIds);
    EXPECT_NE(packets[0].trackIds, packets[2].trackIds);
    EXPECT_EQ(packets[1].typeIds, std::vector<std::string>{"korvalith.plugin.evt_intrusion"});
    EXPECT_EQ(packets[2].typeIds, std::vector<std::string>{"korvalith.plugin.obj_person"});
    // The meta object of the same appliance track is the same track on the server.
    EXPECT_EQ(packets[6].trackIds, packets[2].trackIds);
    // The correction is in milliseconds and the time in microseconds: 1'000'000'000 - 300 * 1000 =
    // 999'700'000.
    for (const auto& packet: packets)
        EXPECT_EQ(packet.timestampUs, kFrameUs - 300'000);
}

TEST(DeviceAgentLoopback, EachAgentGetsOnlyItsOwnCamerasMessages)
{
    TestPublisher publisher;
    ServedAgent first(publisher, kCamera);
    ServedAgent second(publisher, kOtherCamera);
    for (ServedAgent* served: {&first, &second})
    {
        deliverSettings(*served->agent, {{"enableMetadata", "true"}});
        deliverFrame(*served->agent, kFrameUs);
    }

    // One message for the first camera and two for the second, so swapped deliveries would show in
    // the counts.
    publisher.publish(metaMessage(kCamera, 1));
    publisher.publish(metaMessage(kOtherCamera, 2));
    publisher.publish(metaMessage(kOtherCamera, 3));

    ASSERT_TRUE(first.recorder->packets.waitForCount(1, 3s));
    ASSERT_TRUE(second.recorder->packets.waitForCount(2, 3s));
    // Reaching a count does not show that it stays there; a message that strayed to the wrong
    // agent gets this long to turn up.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(first.recorder->packets.all().size(), 1u);
    EXPECT_EQ(second.recorder->packets.all().size(), 2u);
}

TEST(DeviceAgentLoopback, ReleasingAnAgentWaitingInItsPollEndsItAtOnce)
{
    const TestLog openedFirst;
    TestPublisher publisher;
    auto served = std::make_unique<ServedAgent>(publisher, kCamera);
    std::this_thread::sleep_for(300ms);
    const TestLog log;

    const auto start = Clock::now();
    served.reset();

    EXPECT_LT(Clock::now() - start, 100ms) << "the stop wakes the poll";
    const auto lines = linesStartingWith(log, kPrefix);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], kPrefix + "threadFuncZeromqProcess terminated!!");
    EXPECT_TRUE(startsWith(lines[1], kPrefix + "Destroyed "));
}

TEST(DeviceAgentLoopback, AFloodOfBrokenMessagesWritesFiftyLinesASecondAndCountsTheRest)
{
    constexpr std::size_t kBroken = 200;
    const TestLog openedFirst;
    TestPublisher publisher;
    auto served = std::make_unique<ServedAgent>(publisher, kCamera);
    deliverSettings(*served->agent, {{"enableMetadata", "true"}});
    deliverFrame(*served->agent, kFrameUs);
    const TestLog log;

    const auto start = Clock::now();
    for (std::size_t i = 0; i < kBroken; ++i)
        publisher.publish(truncatedMessage(kCamera));
    // The one intact message comes last. Messages of one publisher arrive in order, so its packet
    // tells that the whole flood before it has been handled.
    publisher.publish(metaMessage(kCamera));
    ASSERT_TRUE(served->recorder->packets.waitForCount(1, 10s)) << "the flood is handled";
    // The cast cuts off fractions, so 1.3 seconds give 1. The bound below adds one for the second
    // that has begun.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
    served.reset(); //< what is still left out is counted as the agent ends

    // The number follows the label directly, which is why std::stoul can read the rest of the
    // line.
    const std::string leftOutStart = kPrefix + "threadFuncZeromqProcess" + std::string(kLeftOutExceptionLinesLabel);
    std::size_t written = 0;
    std::size_t leftOut = 0;
    for (const auto& line: log.lines())
    {
        if (line.find(" exception: ") != std::string::npos)
            ++written;
        else if (startsWith(line, leftOutStart))
            leftOut += std::stoul(line.substr(leftOutStart.size()));
    }
    // No broken message may go missing: if 50 lines were written, the counts on the left-out lines
    // must add up to 150.
    EXPECT_EQ(written + leftOut, kBroken);
    // A flood handled in 0.4 seconds may write 50 * (0 + 1) = 50 lines, one that took 1.3 seconds
    // 100.
    EXPECT_LE(written, kExceptionLinesPerSecond * static_cast<std::size_t>(seconds + 1));
    EXPECT_GT(leftOut, 0U);
}

TEST(DeviceAgentLoopback, AProcessThatHoldsTheLoopbackEndpointFirstLearnsNothingOfTheAgents)
{
    // Whoever took the endpoint before the engine would learn the camera ids and feed the cameras.
    std::optional<TestPublisher> intruder;
    try
    {
        // Built inside an optional because the bind may throw, and the publisher has to outlive
        // the try block.
        intruder.emplace(kLoopbackEndpoint);
    }
    catch (const zmq::error_t& e)
    {
        GTEST_SKIP() << "this user cannot bind " << kLoopbackEndpoint << ": " << e.what();
    }
    // Opened before the engine, so the line awaited below cannot be written too early to be seen.
    const TestLog log;
    const auto engine = makePtr<Engine>();

    const auto result =
        engine->obtainDeviceAgent(makePtr<nx::sdk::DeviceInfo>(kCamera).get());

    ASSERT_TRUE(result.isOk());
    // Takes over the reference held by the result, so the agent is released when the test ends.
    const auto agent = nx::sdk::toPtr(result.value());
    ASSERT_TRUE(agent);
    EXPECT_TRUE(nx::sdk::queryInterfacePtr<nx::sdk::analytics::IConsumingDeviceAgent>(agent));
    // Waits until the engine has met the taken endpoint and said so. Only then does a missing
    // subscription mean that the agent stays in-process, and not merely that it is slow.
    ASSERT_TRUE(log.waitForLineEndingWith("threadFuncZeromqLoop the cameras are served in-process; "
        "only outside subscribers wait for " + std::string(kLoopbackEndpoint), 3s));
    // By now an agent that connected over TCP would have subscribed long since.
    EXPECT_FALSE(intruder->waitForSubscription(
        R"({"src_uuid":"0A0B0C0D-0000-4000-8000-000000000001")", 1s));
}

// Left out on Windows: a process cannot cap its own address space there.
#ifndef _WIN32

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true; //< Their runtimes reserve address space of their own.
#else
constexpr bool kSanitized = false;
#endif

/** Keeps the process from mapping more than a little further memory: no new thread fits. */
class AddressSpaceLimit
{
public:
    // Lowers the soft limit to what is mapped now plus the margin: with 300 MB mapped, to 302 MB.
    // The hard limit stays as it was, so the destructor may raise the soft one again without
    // special rights.
    AddressSpaceLimit()
    {
        getrlimit(RLIMIT_AS, &m_limit);
        rlimit lowered = m_limit;
        lowered.rlim_cur = static_cast<rlim_t>(mappedBytes()) + kMargin;
        setrlimit(RLIMIT_AS, &lowered);
    }

    // The limit holds for the whole process, so an object of this class should live no longer than
    // the call it is meant for.
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &m_limit); }

private:
    static constexpr std::size_t kMargin = 2 * 1024 * 1024; //< A thread stack takes 8 MB.
    rlimit m_limit{};
};

TEST(DeviceAgentLoopback, AnAgentThatCannotBeBuiltIsAnErrorResultOfTheEngine)
{
    if (kSanitized)
        GTEST_SKIP() << "needs the plain memory layout";
    const TestLog log;
    // Its relay binds a free loopback endpoint, and no ingest port within the test.
    const std::string loopbackEndpoint = freeLoopbackEndpoint();
    const auto engine = makePtr<Engine>(RelayOptions{1h, loopbackEndpoint, {}});
    const auto deviceInfo = makePtr<nx::sdk::DeviceInfo>(kCamera);
    // The relay maps memory as it binds, for a moment more than it keeps: that moment is over
    // before the limit is measured. Asked without a thread that could leave its stack behind;
    // should the bind fail, the relay's line tells so instead.
    const int loopbackPort = portOf(loopbackEndpoint);
    const auto relayBound = [&]
    {
        return loopbackPortListening(loopbackPort) || log.count("bind error " + loopbackEndpoint) != 0;
    };
    for (const auto end = Clock::now() + 3s; !relayBound() && Clock::now() < end;)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(relayBound());

    std::optional<nx::sdk::Result<nx::sdk::analytics::IDeviceAgent*>> refused;
    {
        const AddressSpaceLimit limit;
        refused = engine->obtainDeviceAgent(deviceInfo.get());
    }

    ASSERT_FALSE(refused->isOk());
    EXPECT_EQ(refused->value(), nullptr);
    EXPECT_EQ(refused->error().errorCode(), nx::sdk::ErrorCode::internalError);
    const std::string message = refused->error().errorMessage()->str();
    EXPECT_TRUE(startsWith(message, "Unable to create the device agent: ")) << message;
    EXPECT_EQ(log.count("doObtainDeviceAgent: "), 1u);

    // Nothing is left behind that keeps the next camera from getting its agent.
    const auto result = engine->obtainDeviceAgent(deviceInfo.get());
    ASSERT_TRUE(result.isOk());
    EXPECT_TRUE(nx::sdk::toPtr(result.value()));
}

#endif // _WIN32

// 33 poll timeouts of two real agents, the time moved by hand: the idle one renews, the busy one
// (a message every half poll) keeps its base.
TEST(DeviceAgentLoopback, AnIdleAgentRenewsItsTrackBaseWhileABusyOneKeepsItsOwn)
{
    TestPublisher publisher;
    ManualEnvironment environment;
    ServedAgent busy(publisher, kCamera, environment);
    ServedAgent idle(publisher, kOtherCamera, environment);
    for (ServedAgent* served: {&busy, &idle})
    {
        deliverSettings(*served->agent, {{"enableMetadata", "true"}});
        deliverFrame(*served->agent, kFrameUs);
    }
    const auto lastTrack = [](const ServedAgent& served)
    {
        const auto packets = served.recorder->packets.all();
        return packets.empty() || packets.back().trackIds.empty()
            ? nx::sdk::Uuid() : packets.back().trackIds.front();
    };

    publisher.publish(metaMessage(kOtherCamera));
    ASSERT_TRUE(idle.recorder->packets.waitForCount(1, 3s));
    const auto idleTrackBefore = lastTrack(idle);

    std::size_t busyMessages = 0;
    nx::sdk::Uuid busyTrackBefore;
    for (int halfPoll = 0; halfPoll < 66; ++halfPoll)
    {
        publisher.publish(metaMessage(kCamera));
        ASSERT_TRUE(busy.recorder->packets.waitForCount(++busyMessages, 3s));
        if (busyTrackBefore.isNull())
            busyTrackBefore = lastTrack(busy);
        EXPECT_EQ(lastTrack(busy), busyTrackBefore) << "after " << busyMessages << " messages";
        ASSERT_TRUE(environment.step(2, kSubscriptionPollTimeout / 2));
    }

    publisher.publish(metaMessage(kOtherCamera));
    ASSERT_TRUE(idle.recorder->packets.waitForCount(2, 3s));
    EXPECT_FALSE(idleTrackBefore.isNull());
    EXPECT_NE(lastTrack(idle), idleTrackBefore);
}

} // namespace
} // namespace korvalith::test
