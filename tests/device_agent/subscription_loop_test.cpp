#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include "descriptor_exhaustion.h"
#endif

#include <gtest/gtest.h>

#include <device_agent/exception_line_limit.h>
#include <device_agent/subscription_loop.h>
#include <loop_kit/stoppable_thread.h>
#include <protocol/log_labels.h>
#include <protocol/zeromq_filter.h>

#include "appliance_messages.h"
#include "loop_camera.h"
#include "manual_environment.h"
#include "test_publisher.h"

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Kind = PacketSummary::Kind;

const std::string kCamera = LoopCamera::kCameraId;
const std::string kOtherCamera = "{5E1F0A00-0000-4000-8000-000000000002}";

/**
 * A subscription loop on a thread of its own, in an environment whose time the test moves; stopped
 * and joined when the test is done with it.
 */
class RunningLoop
{
public:
    RunningLoop(LoopCamera& camera, std::shared_ptr<RelayLink> link, Environment& environment,
        const std::string& deviceId = kCamera)
        :
        m_link(std::move(link)),
        m_loop(*m_link, makeZeromqFilter(deviceId), camera.core, environment),
        m_thread([this](StopSignal& stop) { m_loop.run(stop); })
    {
    }

    /** How long the loop took to end once asked. */
    Clock::duration stop()
    {
        const auto start = Clock::now();
        m_thread.stop();
        return Clock::now() - start;
    }

private:
    const std::shared_ptr<RelayLink> m_link;
    SubscriptionLoop m_loop;
    StoppableThread m_thread;
};

/** A camera's loop behind a publisher in a manual environment, subscribed once it is built. */
struct SubscribedLoop
{
    explicit SubscribedLoop(LoopCamera& camera): loop(camera, publisher.link(), environment)
    {
        EXPECT_TRUE(publisher.waitForSubscription(makeZeromqFilter(kCamera)));
    }

    TestPublisher publisher;
    ManualEnvironment environment;
    RunningLoop loop;
};

std::string line(const std::string& text)
{
    return "threadFuncZeromqProcess" + text;
}

std::vector<Kind> kindsOf(const std::vector<PacketSummary>& packets)
{
    std::vector<Kind> kinds;
    for (const auto& packet: packets)
        kinds.push_back(packet.kind);
    return kinds;
}

/** Waits until the loop has handled everything published so far: a dumped marker message. */
void publishMarkerAndWait(TestPublisher& publisher, LoopCamera& camera, const std::string& deviceId)
{
    static int markerNumber = 0;
    const std::string marker = makeZeromqFilter(deviceId)
        + ",\"marker\":" + std::to_string(++markerNumber) + "}";
    camera.changeSettings([](DeviceSettings& settings) { settings.enableDebugDump = true; });
    publisher.publish(marker);
    const std::string dumped = "\"marker\": " + std::to_string(markerNumber);
    const auto deadline = Clock::now() + 3s;
    while (Clock::now() < deadline)
    {
        for (const auto& text: camera.lines())
        {
            if (text.find(dumped) != std::string::npos)
                return;
        }
        std::this_thread::sleep_for(10ms);
    }
    FAIL() << "the marker message was not handled";
}

/**
 * Publishes one message to the one loop of the environment and waits until the loop is back in its
 * poll after it.
 */
void publishAndWaitForTheNextPoll(TestPublisher& publisher, ManualEnvironment& environment,
    const std::string& message)
{
    // In a poll that only the message can end: the next wait to begin is the one after it.
    ASSERT_TRUE(environment.settle(1));
    const auto waits = environment.waitsBegun();
    publisher.publish(message);
    ASSERT_TRUE(environment.waitForWaitsBegun(waits + 1));
    ASSERT_TRUE(environment.settle(1));
}

TEST(SubscriptionLoop, LogsStartAndTerminatedAndEndsAtOnceFromItsPoll)
{
    LoopCamera camera;
    SubscribedLoop subscribed(camera);
    auto& [publisher, environment, loop] = subscribed;
    ASSERT_TRUE(environment.settle(1)); //< Into its poll, which no time ends.

    const auto stopping = loop.stop();

    EXPECT_LT(stopping, 200ms);
    EXPECT_EQ(camera.lines(), (std::vector<std::string>{line(" start!!"), line(" terminated!!")}));
    EXPECT_EQ(camera.renewals(), 0) << "a poll that the stop ends is no idle one";
}

// A failure of the push ends the message with the loop's line, as any error outside the
// translations' own guards does; the camera's next message is served.
class FailingPushCamera: public LoopCamera
{
public:
    void pushMetadataPacket(nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket> packet) override
    {
        if (pushes++ == 0)
            throw std::runtime_error("the server is gone");
        LoopCamera::pushMetadataPacket(std::move(packet));
    }

    std::atomic<int> pushes{0};
};

TEST(SubscriptionLoop, LogsAFailedPushAsTheLoopsLineAndGoesOn)
{
    FailingPushCamera camera;
    SubscribedLoop subscribed(camera);
    auto& [publisher, environment, loop] = subscribed;
    camera.changeSettings([](DeviceSettings& settings) { settings.showCounter = true; });

    publisher.publish(eventMessage(kCamera));
    ASSERT_TRUE(camera.waitForLine(line(" exception: the server is gone"), 3s));
    publisher.publish(metaMessage(kCamera));
    publishMarkerAndWait(publisher, camera, kCamera);
    EXPECT_EQ(kindsOf(camera.packets.all()), std::vector<Kind>{Kind::object})
        << "the failed message's other packets are lost with it";
    EXPECT_EQ(camera.pushes, 2);
}

TEST(SubscriptionLoop, DropsEveryMessageSilentlyUntilTheFirstVideoFrame)
{
    LoopCamera camera(kCamera, /*withVideo*/ false);
    SubscribedLoop subscribed(camera);
    auto& [publisher, environment, loop] = subscribed;
    camera.changeSettings([](DeviceSettings& settings) { settings.enableDebugDump = true; });
    ASSERT_TRUE(environment.settle(1));

    publishAndWaitForTheNextPoll(publisher, environment, eventMessage(kCamera));
    publishAndWaitForTheNextPoll(publisher, environment, metaMessage(kCamera));
    publishAndWaitForTheNextPoll(publisher, environment, truncatedMessage(kCamera));

    EXPECT_TRUE(camera.packets.all().empty());
    EXPECT_EQ(camera.lines(), std::vector<std::string>{line(" start!!")});

    // The gate opens with the first frame; nothing of before is handled late.
    camera.core.videoFrameArrived(1'000'000);
    publisher.publish(metaMessage(kCamera));
    publishMarkerAndWait(publisher, camera, kCamera);
    EXPECT_EQ(kindsOf(camera.packets.all()), std::vector<Kind>{Kind::object});
}

// The episode without video gives one event, however many messages it drops, and the log stays
// as it was.
TEST(SubscriptionLoop, MessagesBeforeTheFirstVideoFrameGiveOneWarning)
{
    LoopCamera camera(kCamera, /*withVideo*/ false);
    SubscribedLoop subscribed(camera);
    auto& [publisher, environment, loop] = subscribed;

    for (int i = 0; i < 50; ++i)
        publisher.publish(eventMessage(kCamera));
    ASSERT_TRUE(camera.waitForEvents(1, 3s));
    camera.core.videoFrameArrived(1'000'000);
    publishMarkerAndWait(publisher, camera, kCamera);

    // The messages after the frame were handled: dropping is over, and no further event came.
    const auto events = camera.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].rfind("Messages dropped: no video: Messages for camera " + kCamera + " arrive, but no video "
        "frame", 0), 0u) << events[0];
    EXPECT_EQ(camera.lines().front(), line(" start!!"));
}

// A burst of broken messages: each line written as before, the first loss told at once with its
// reason as the log has it, the rest only once the minute is over (see CameraDiagnostics' test).
TEST(SubscriptionLoop, ABurstOfBrokenMessagesGivesOneLossEventWithTheLogsReason)
{
    LoopCamera camera;
    SubscribedLoop subscribed(camera);
    auto& [publisher, environment, loop] = subscribed;

    for (int i = 0; i < 20; ++i)
        publisher.publish(truncatedMessage(kCamera));
    publishMarkerAndWait(publisher, camera, kCamera);

    const auto lines = camera.lines();
    ASSERT_GE(lines.size(), 2u);
    const std::string exceptionLine = lines[1];
    const std::string label = line(" exception: ");
    ASSERT_EQ(exceptionLine.rfind(label, 0), 0u) << exceptionLine;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(label, 0) == 0; }), 20);

    const auto events = camera.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "Packets lost: 1 packet of camera " + kCamera + " lost: "
        "threadFuncZeromqProcess: " + exceptionLine.substr(label.size()) + ". The appliance's messages do not have "
        "the form the plugin reads; `korvalith check` shows what it makes of a message.");
}

// A flood of broken messages within one second: the loop writes fifty exception lines and the
// count of the others once their second is over, or as it ends; none is lost from the count.
TEST(SubscriptionLoop, WritesFiftyExceptionLinesASecondAndCountsTheRest)
{
    constexpr int kBroken = 120;
    constexpr int kSecondFlood = 10;
    TestPublisher publisher;
    ManualEnvironment environment;
    LoopCamera camera;
    std::optional<RunningLoop> loop(std::in_place, camera, publisher.link(), environment);
    ASSERT_TRUE(publisher.waitForSubscription(makeZeromqFilter(kCamera)));

    const auto countLines = [&camera]
    {
        const std::string exceptionStart = line(" exception: ");
        const std::string leftOutStart = line(std::string(kLeftOutExceptionLinesLabel));
        std::pair<int, std::vector<int>> found; //< exception lines, the counts of the others
        for (const auto& text: camera.lines())
        {
            if (text.rfind(exceptionStart, 0) == 0)
                ++found.first;
            else if (text.rfind(leftOutStart, 0) == 0)
                found.second.push_back(std::stoi(text.substr(leftOutStart.size())));
        }
        return found;
    };

    for (int i = 0; i < kBroken; ++i)
        publisher.publish(truncatedMessage(kCamera));
    publishMarkerAndWait(publisher, camera, kCamera);
    EXPECT_EQ(countLines(), std::make_pair(static_cast<int>(kExceptionLinesPerSecond), std::vector<int>{}));

    // The second is over: its count comes at the next pass, before the next second's lines.
    ASSERT_TRUE(environment.step(1, 1s));
    for (int i = 0; i < kSecondFlood; ++i)
        publisher.publish(truncatedMessage(kCamera));
    publishMarkerAndWait(publisher, camera, kCamera);
    const int firstLeftOut = kBroken - static_cast<int>(kExceptionLinesPerSecond);
    EXPECT_EQ(countLines(),
        std::make_pair(static_cast<int>(kExceptionLinesPerSecond) + kSecondFlood, std::vector<int>{firstLeftOut}));

    loop.reset();
    EXPECT_EQ(camera.lines().back(), line(" terminated!!"));
}

// A flood of messages with a NUL in a text: at most fifty notices a second, the others counted
// apart from the exception lines; a notice is no loss, so no exception line and no event.
TEST(SubscriptionLoop, WritesFiftyNoticesASecondAndCountsTheRestWithoutALoss)
{
    constexpr int kMessages = 120;
    TestPublisher publisher;
    ManualEnvironment environment;
    LoopCamera camera;
    std::optional<RunningLoop> loop(std::in_place, camera, publisher.link(), environment);
    ASSERT_TRUE(publisher.waitForSubscription(makeZeromqFilter(kCamera)));

    for (int i = 0; i < kMessages; ++i)
        publisher.publish(makeZeromqFilter(kCamera) + R"(,"caption":"a\u0000b"})");
    publishMarkerAndWait(publisher, camera, kCamera);
    loop.reset();

    const std::string noticeStart = line(" NUL in a text, passed on as U+FFFD: /caption");
    const std::string leftOutStart = line(std::string(kLeftOutNoticeLinesLabel));
    int written = 0;
    int leftOut = 0;
    for (const auto& text: camera.lines())
    {
        if (text.rfind(noticeStart, 0) == 0)
            ++written;
        else if (text.rfind(leftOutStart, 0) == 0)
            leftOut += std::stoi(text.substr(leftOutStart.size()));
        else
            EXPECT_EQ(text.find(" exception"), std::string::npos) << text;
    }
    EXPECT_EQ(written, static_cast<int>(kExceptionLinesPerSecond));
    EXPECT_EQ(leftOut, kMessages - static_cast<int>(kExceptionLinesPerSecond));
    EXPECT_TRUE(camera.events().empty());
    EXPECT_EQ(camera.lines().back(), line(" terminated!!"));
}

TEST(SubscriptionLoop, HandlesTheMessagesInOrderAndGoesOnAfterABadOne)
{
    LoopCamera camera;
    SubscribedLoop subscribed(camera);
    auto& [publisher, environment, loop] = subscribed;

    publisher.publish(truncatedMessage(kCamera));
    publisher.publish(metaMessage(kCamera));
    publisher.publish(neutralMessage(kCamera));
    publisher.publish(eventMessage(kCamera));
    publisher.publish(eventAndMetaMessage(kCamera));

    ASSERT_TRUE(camera.packets.waitForCount(6, 3s));
    EXPECT_EQ(kindsOf(camera.packets.all()), (std::vector<Kind>{
        Kind::object,
        Kind::event, Kind::object,
        Kind::event, Kind::object, Kind::object}));

    const auto lines = camera.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind(line(" exception: "), 0), 0u) << lines[1];
}

// A message reads the settings once: a delivery while it is handled takes effect with the next.
TEST(SubscriptionLoop, ASettingsDeliveryTakesEffectWithTheNextMessage)
{
    LoopCamera camera;
    SubscribedLoop subscribed(camera);
    auto& [publisher, environment, loop] = subscribed;

    publisher.publish(eventMessage(kCamera));
    ASSERT_TRUE(camera.packets.waitForCount(2, 3s));
    camera.changeSettings([](DeviceSettings& settings) { settings.showCounter = true; });
    publisher.publish(eventMessage(kCamera));
    ASSERT_TRUE(camera.packets.waitForCount(5, 3s));

    EXPECT_EQ(kindsOf(camera.packets.all()), (std::vector<Kind>{
        Kind::event, Kind::object,
        Kind::object, Kind::event, Kind::object}))
        << "the counter object packet before the second event alone";
}

TEST(SubscriptionLoop, ReceivesOnlyTheMessagesOfItsOwnCamera)
{
    LoopCamera camera;
    SubscribedLoop subscribed(camera);
    auto& [publisher, environment, loop] = subscribed;

    publisher.publish(metaMessage(kOtherCamera));
    publisher.publish(" " + metaMessage(kCamera));
    publisher.publish(metaMessage("{5e1f0a00-0000-4000-8000-000000000001}"));
    publisher.publish(metaMessage(kCamera));
    publishMarkerAndWait(publisher, camera, kCamera);

    EXPECT_EQ(camera.packets.all().size(), 1u);
}

// Two cameras idle at once: each renews after 31 of its own polls, not after 31 polls of both.
TEST(SubscriptionLoop, RenewsTheTrackBaseAfter31IdlePollsOfItsOwn)
{
    TestPublisher publisher;
    ManualEnvironment environment;
    LoopCamera first(kCamera);
    LoopCamera second(kOtherCamera);
    RunningLoop firstLoop(first, publisher.link(), environment, kCamera);
    RunningLoop secondLoop(second, publisher.link(), environment, kOtherCamera);

    ASSERT_TRUE(environment.step(2, kSubscriptionPollTimeout, 30));
    ASSERT_TRUE(environment.settle(2));
    EXPECT_EQ(first.renewals(), 0);
    EXPECT_EQ(second.renewals(), 0);
    ASSERT_TRUE(environment.step(2, kSubscriptionPollTimeout));
    ASSERT_TRUE(first.waitForRenewals(1, 3s));
    ASSERT_TRUE(second.waitForRenewals(1, 3s));

    ASSERT_TRUE(environment.step(2, kSubscriptionPollTimeout, 30));
    ASSERT_TRUE(environment.settle(2));
    EXPECT_EQ(first.renewals(), 1);
    ASSERT_TRUE(environment.step(2, kSubscriptionPollTimeout));
    EXPECT_TRUE(first.waitForRenewals(2, 3s));
    EXPECT_TRUE(second.waitForRenewals(2, 3s));
}

// The mended fault: one library-wide count let a busy camera keep every other from renewing.
TEST(SubscriptionLoop, ABusyCameraNeitherRenewsNorKeepsAnIdleOneFromRenewing)
{
    TestPublisher publisher;
    ManualEnvironment environment;
    LoopCamera busy(kCamera);
    LoopCamera idle(kOtherCamera);
    RunningLoop busyLoop(busy, publisher.link(), environment, kCamera);
    RunningLoop idleLoop(idle, publisher.link(), environment, kOtherCamera);
    ASSERT_TRUE(publisher.waitForSubscription(makeZeromqFilter(kCamera)));
    ASSERT_TRUE(publisher.waitForSubscription(makeZeromqFilter(kOtherCamera)));

    // A message every ten polls keeps the busy one's count low; the idle one renews at 31 and 62.
    for (int poll = 1; poll <= 70; ++poll)
    {
        if (poll % 10 == 0)
        {
            publisher.publish(metaMessage(kCamera));
            ASSERT_TRUE(busy.packets.waitForCount(static_cast<std::size_t>(poll / 10), 3s));
        }
        ASSERT_TRUE(environment.step(2, kSubscriptionPollTimeout));
    }
    ASSERT_TRUE(environment.settle(2));

    EXPECT_EQ(busy.renewals(), 0);
    EXPECT_EQ(idle.renewals(), 2);
}

TEST(SubscriptionLoop, MessagesDroppedBeforeTheFirstFrameDoNotResetTheIdleCount)
{
    LoopCamera camera(kCamera, /*withVideo*/ false);
    SubscribedLoop subscribed(camera);
    auto& [publisher, environment, loop] = subscribed;

    // A dropped message every ten polls: only a count that goes on reaches 31.
    for (int poll = 1; poll <= 31; ++poll)
    {
        if (poll % 10 == 0)
            publishAndWaitForTheNextPoll(publisher, environment, neutralMessage(kCamera));
        ASSERT_TRUE(environment.step(1, kSubscriptionPollTimeout));
    }

    EXPECT_TRUE(camera.waitForRenewals(1, 3s));
}

// The relay binds a moment after the agents of a starting engine connect: they must not miss it.
TEST(SubscriptionLoop, ConnectsBeforeTheEngineBindsAndIsServedOnceItDoes)
{
    const auto link = std::make_shared<RelayLink>();
    ManualEnvironment environment;
    LoopCamera camera;
    RunningLoop loop(camera, link, environment);
    ASSERT_TRUE(environment.settle(1)); //< Connected, with no endpoint to reach yet.

    TestPublisher publisher(link);
    ASSERT_TRUE(publisher.waitForSubscription(makeZeromqFilter(kCamera), 3s));
    publisher.publish(metaMessage(kCamera));
    EXPECT_TRUE(camera.packets.waitForCount(1, 3s));
    EXPECT_EQ(camera.lines(), std::vector<std::string>{line(" start!!")});
}

// Left out on Windows: it has no limit of descriptors per process to lower and run out of.
#ifndef _WIN32

/** The lines of the loop once it has written at least `count`, or as many as came in 3 s. */
std::vector<std::string> waitForLines(const LoopCamera& camera, std::size_t count)
{
    for (const auto end = Clock::now() + 3s; camera.lines().size() < count && Clock::now() < end;)
        std::this_thread::sleep_for(10ms);
    return camera.lines();
}

// Descriptors short for seconds: one line when the run of failed attempts starts, one when it is
// over, with the attempts made about a second apart; then the camera is served.
TEST(SubscriptionLoop, ARunOfFailedAttemptsIsOneLineAndOneWhenItIsOver)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address checker's runtime needs descriptors of its own";
#endif
    TestPublisher publisher;
    ManualEnvironment environment;
    LoopCamera camera;
    std::optional<DescriptorExhaustion> exhaustion;
    exhaustion.emplace(); //< The engine's context and endpoint are there before.
    RunningLoop loop(camera, publisher.link(), environment);

    const auto failing = waitForLines(camera, 2);
    ASSERT_EQ(failing.size(), 2u);
    EXPECT_EQ(failing[1], line(" socket error: Too many open files (24)"));
    ASSERT_TRUE(environment.step(1, kSubscriptionRetryPause, 3));
    ASSERT_TRUE(environment.settle(1));
    EXPECT_EQ(camera.lines().size(), 2u) << "a line for each retry";
    exhaustion.reset();
    ASSERT_TRUE(environment.step(1, kSubscriptionRetryPause));

    const auto over = waitForLines(camera, 3);
    ASSERT_EQ(over.size(), 3u);
    EXPECT_EQ(over[2], line(" socket error over after 5 attempts"))
        << "the first attempt and one after each of four pauses";
    ASSERT_TRUE(publisher.waitForSubscription(makeZeromqFilter(kCamera), 3s));
    publisher.publish(metaMessage(kCamera));
    EXPECT_TRUE(camera.packets.waitForCount(1, 3s));

    // The server's users are told of the run once, and of its end.
    const auto events = camera.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].rfind("Camera agent has no socket: The agent of camera " + kCamera
        + " cannot get its socket (socket error: Too many open files (24)).", 0), 0u) << events[0];
    EXPECT_EQ(events[1], "Camera agent has its socket again: The agent of camera " + kCamera
        + " has its socket again and receives the camera's messages.");
}

TEST(SubscriptionLoop, StopsAtOnceWhileItWaitsToTryAgain)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address checker's runtime needs descriptors of its own";
#endif
    TestPublisher publisher;
    ManualEnvironment environment;
    LoopCamera camera;
    DescriptorExhaustion exhaustion;
    RunningLoop loop(camera, publisher.link(), environment);
    ASSERT_EQ(waitForLines(camera, 2).size(), 2u);
    ASSERT_TRUE(environment.settle(1)); //< Into the pause, which no time ends.

    EXPECT_LT(loop.stop(), 300ms);
    EXPECT_EQ(camera.lines().back(), line(" terminated!!"));
}

#endif // _WIN32

} // namespace
} // namespace korvalith::test
