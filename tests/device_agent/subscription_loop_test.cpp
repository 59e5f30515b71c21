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
#include <protocol/zeromq_filter.h>

#include "appliance_messages.h"
#include "loop_camera.h"
#include "test_publisher.h"

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Kind = PacketSummary::Kind;

const std::string kCamera = "{5E1F0A00-0000-4000-8000-000000000001}";
const std::string kOtherCamera = "{5E1F0A00-0000-4000-8000-000000000002}";

/** A subscription loop on a thread of its own, stopped and joined when the test is done with it. */
class RunningLoop
{
public:
    RunningLoop(LoopCamera& camera, std::shared_ptr<LoopbackLink> link,
        std::chrono::milliseconds pollTimeout = kSubscriptionPollTimeout,
        const std::string& deviceId = kCamera)
        :
        m_link(std::move(link)),
        m_thread(
            [this, &camera, filter = makeZeromqFilter(deviceId),
                options = SubscriptionOptions{pollTimeout}](const std::atomic<bool>& stopRequested)
            {
                SubscriptionLoop(filter, stopRequested, *m_link, camera, camera.countingTracks(), camera,
                    camera, camera.diagnostics, options)
                    .run();
            })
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
    const std::shared_ptr<LoopbackLink> m_link;
    StoppableThread m_thread;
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
    camera.debugDump = true;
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

TEST(SubscriptionLoop, LogsStartAndTerminatedAndEndsWithinAPollTimeout)
{
    TestPublisher publisher;
    LoopCamera camera;
    RunningLoop loop(camera, publisher.link());
    ASSERT_TRUE(publisher.waitForSubscription(makeZeromqFilter(kCamera)));
    std::this_thread::sleep_for(200ms); //< Into its poll.

    const auto stopping = loop.stop();

    EXPECT_LT(stopping, 1200ms);
    EXPECT_EQ(camera.lines(), (std::vector<std::string>{line(" start!!"), line(" terminated!!")}));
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
    TestPublisher publisher;
    FailingPushCamera camera;
    camera.counter = true;
    RunningLoop loop(camera, publisher.link(), 50ms);
    ASSERT_TRUE(publisher.waitForSubscription(makeZeromqFilter(kCamera)));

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
    TestPublisher publisher;
    LoopCamera camera;
    camera.frameTimeUs = 0;
    camera.debugDump = true;
    RunningLoop loop(camera, publisher.link(), 50ms);
    ASSERT_TRUE(publisher.waitForSubscription(makeZeromqFilter(kCamera)));

    publisher.publish(eventMessage(kCamera));
    publisher.publish(metaMessage(kCamera));
    publisher.publish(truncatedMessage(kCamera));
    std::this_thread::sleep_for(300ms);

    EXPECT_TRUE(camera.packets.all().empty());
    EXPECT_EQ(camera.lines(), std::vector<std::string>{line(" start!!")});

    // The gate opens with the first frame; nothing of before is handled late.
    camera.frameTimeUs = 1'000'000;
    publisher.publish(metaMessage(kCamera));
    publishMarkerAndWait(publisher, camera, kCamera);
    EXPECT_EQ(kindsOf(camera.packets.all()), std::vector<Kind>{Kind::object});
}

// The episode without video gives one event, however many messages it drops, and the log stays
// as it was.
TEST(SubscriptionLoop, MessagesBeforeTheFirstVideoFrameGiveOneWarning)
{
    TestPublisher publisher;
    LoopCamera camera;
    camera.frameTimeUs = 0;
    RunningLoop loop(camera, publisher.link(), 50ms);
    ASSERT_TRUE(publisher.waitForSubscription(makeZeromqFilter(kCamera)));

    for (int i = 0; i < 50; ++i)
        publisher.publish(eventMessage(kCamera));
    ASSERT_TRUE(camera.waitForEvents(1, 3s));
    camera.frameTimeUs = 1'000'000;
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
    TestPublisher publisher;
    LoopCamera camera;
    RunningLoop loop(camera, publisher.link());
    ASSERT_TRUE(publisher.waitForSubscription(makeZeromqFilter(kCamera)));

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

// A flood of broken messages, or of messages with a NUL in a text: the loop writes at most fifty
// lines of the kind a second and the count of the others once their second is over, or as it
// ends; none is lost from the count. A notice is no loss: it gives no exception line nor event.
TEST(SubscriptionLoop, WritesFiftyExceptionLinesOrNoticesASecondAndCountsTheRest)
{
    constexpr int kMessages = 120;
    struct Flood
    {
        const char* what;
        std::string message;
        std::string label; //< after the loop's name
        std::string leftOutLabel;
        bool losses;
    };
    const Flood floods[] = {
        {"broken messages", truncatedMessage(kCamera), " exception: ", std::string(kLeftOutExceptionLinesLabel), true},
        {"NUL in a text", makeZeromqFilter(kCamera) + R"(,"caption":"a\u0000b"})",
            " NUL in a text, passed on as U+FFFD: /caption", std::string(kLeftOutNoticeLinesLabel), false},
    };
    for (const Flood& flood: floods)
    {
        SCOPED_TRACE(flood.what);
        TestPublisher publisher;
        LoopCamera camera;
        std::optional<RunningLoop> loop(std::in_place, camera, publisher.link(), 50ms);
        ASSERT_TRUE(publisher.waitForSubscription(makeZeromqFilter(kCamera)));

        for (int i = 0; i < kMessages; ++i)
            publisher.publish(flood.message);
        publishMarkerAndWait(publisher, camera, kCamera);
        loop.reset();

        const std::string start = line(flood.label);
        const std::string leftOutStart = line(flood.leftOutLabel);
        int written = 0;
        int leftOut = 0;
        for (const auto& text: camera.lines())
        {
            if (text.rfind(start, 0) == 0)
                ++written;
            else if (text.rfind(leftOutStart, 0) == 0)
                leftOut += std::stoi(text.substr(leftOutStart.size()));
            else if (!flood.losses)
            {
                EXPECT_EQ(text.find(" exception"), std::string::npos) << text;
            }
        }
        EXPECT_GE(written, static_cast<int>(kExceptionLinesPerSecond));
        EXPECT_LT(written, kMessages) << "the flood took over a second: no line was left out";
        EXPECT_EQ(written + leftOut, kMessages);
        EXPECT_EQ(camera.events().empty(), !flood.losses);
        EXPECT_EQ(camera.lines().back(), line(" terminated!!"));
    }
}

TEST(SubscriptionLoop, HandlesTheMessagesInOrderAndGoesOnAfterABadOne)
{
    TestPublisher publisher;
    LoopCamera camera;
    RunningLoop loop(camera, publisher.link());
    ASSERT_TRUE(publisher.waitForSubscription(makeZeromqFilter(kCamera)));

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

TEST(SubscriptionLoop, ReceivesOnlyTheMessagesOfItsOwnCamera)
{
    TestPublisher publisher;
    LoopCamera camera;
    RunningLoop loop(camera, publisher.link());
    ASSERT_TRUE(publisher.waitForSubscription(makeZeromqFilter(kCamera)));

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
    constexpr auto kPoll = 40ms;
    TestPublisher publisher;
    LoopCamera first;
    LoopCamera second;
    const auto start = Clock::now();
    RunningLoop firstLoop(first, publisher.link(), kPoll, kCamera);
    RunningLoop secondLoop(second, publisher.link(), kPoll, kOtherCamera);

    ASSERT_TRUE(first.waitForRenewals(1, 31 * kPoll + 3s));
    ASSERT_TRUE(second.waitForRenewals(1, 3s));
    EXPECT_GE(Clock::now() - start, 31 * kPoll);
    EXPECT_EQ(first.renewals(), 1);
    EXPECT_EQ(second.renewals(), 1);

    const auto firstRenewal = Clock::now();
    ASSERT_TRUE(first.waitForRenewals(2, 31 * kPoll + 3s));
    EXPECT_GE(Clock::now() - firstRenewal, 29 * kPoll);
}

// The mended fault: one library-wide count let a busy camera keep every other from renewing.
TEST(SubscriptionLoop, ABusyCameraNeitherRenewsNorKeepsAnIdleOneFromRenewing)
{
    constexpr auto kPoll = 20ms;
    TestPublisher publisher;
    LoopCamera busy;
    LoopCamera idle;
    RunningLoop busyLoop(busy, publisher.link(), kPoll, kCamera);
    RunningLoop idleLoop(idle, publisher.link(), kPoll, kOtherCamera);
    ASSERT_TRUE(publisher.waitForSubscription(makeZeromqFilter(kCamera)));
    ASSERT_TRUE(publisher.waitForSubscription(makeZeromqFilter(kOtherCamera)));
    const int idleRenewalsBefore = idle.renewals();
    const int busyRenewalsBefore = busy.renewals();

    // 31 polls of 20 ms take 620 ms: a message every 100 ms keeps the busy one's count low.
    for (const auto end = Clock::now() + 2500ms; Clock::now() < end;)
    {
        publisher.publish(neutralMessage(kCamera));
        std::this_thread::sleep_for(100ms);
    }

    EXPECT_EQ(busy.renewals(), busyRenewalsBefore);
    EXPECT_GE(idle.renewals() - idleRenewalsBefore, 2);
}

TEST(SubscriptionLoop, MessagesDroppedBeforeTheFirstFrameDoNotResetTheIdleCount)
{
    constexpr auto kPoll = 20ms;
    TestPublisher publisher;
    LoopCamera camera;
    camera.frameTimeUs = 0;
    RunningLoop loop(camera, publisher.link(), kPoll);
    ASSERT_TRUE(publisher.waitForSubscription(makeZeromqFilter(kCamera)));
    const int renewalsBefore = camera.renewals();

    // About 10 idle polls between two messages: only a count that goes on reaches 31.
    for (const auto end = Clock::now() + 2500ms; Clock::now() < end;)
    {
        publisher.publish(neutralMessage(kCamera));
        std::this_thread::sleep_for(200ms);
    }

    EXPECT_GE(camera.renewals() - renewalsBefore, 1);
}

// The relay binds a moment after the agents of a starting engine connect: they must not miss it.
TEST(SubscriptionLoop, ConnectsBeforeTheEngineBindsAndIsServedOnceItDoes)
{
    const auto link = std::make_shared<LoopbackLink>();
    LoopCamera camera;
    RunningLoop loop(camera, link);
    std::this_thread::sleep_for(200ms); //< Connected, with no endpoint to reach yet.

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
    LoopCamera camera;
    std::optional<DescriptorExhaustion> exhaustion;
    exhaustion.emplace(); //< The engine's context and endpoint are there before.
    RunningLoop loop(camera, publisher.link());

    const auto failing = waitForLines(camera, 2);
    ASSERT_EQ(failing.size(), 2u);
    EXPECT_EQ(failing[1], line(" socket error: Too many open files (24)"));
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(camera.lines().size(), 2u) << "a line for each retry";
    exhaustion.reset();

    const auto over = waitForLines(camera, 3);
    ASSERT_EQ(over.size(), 3u);
    const std::string overStart = line(" socket error over after ");
    ASSERT_EQ(over[2].rfind(overStart, 0), 0u) << over[2];
    const int attempts = std::stoi(over[2].substr(overStart.size()));
    EXPECT_GE(attempts, 3);
    EXPECT_LE(attempts, 5);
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
    LoopCamera camera;
    DescriptorExhaustion exhaustion;
    RunningLoop loop(camera, publisher.link());
    ASSERT_EQ(waitForLines(camera, 2).size(), 2u);
    std::this_thread::sleep_for(100ms); //< Into the pause.

    EXPECT_LT(loop.stop(), 300ms);
    EXPECT_EQ(camera.lines().back(), line(" terminated!!"));
}

#endif // _WIN32

} // namespace
} // namespace korvalith::test
