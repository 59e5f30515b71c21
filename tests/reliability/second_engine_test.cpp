// Two engines in one process, as a server may create after a plugin reload. Each relays to its
// own agents in-process: the second is served at once, though the first holds the loopback
// endpoint; and an agent whose engine has gone hears nothing more, not even another engine's
// messages for its own camera.

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "appliance_messages.h"
#include "test_appliance.h"
#include "counting_handler.h"
#include "log_records.h"
#include "plugin_session.h"
#include "scratch_work_dir.h"

namespace korvalith::test {
namespace {

using namespace std::chrono_literals;
using nx::sdk::makePtr;

constexpr int kFirstIngestPort = 9322;
constexpr int kSecondIngestPort = 9323;
constexpr const char* kServedInProcess = "threadFuncZeromqLoop the cameras are served in-process; "
    "only outside subscribers wait for tcp://127.0.0.1:788";

/** Sends a meta message for the camera until its handler has a packet more than before. */
bool delivers(TestAppliance& appliance, int camera, const CountingHandler& handler,
    std::chrono::milliseconds timeout)
{
    const auto before = handler.objects();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline)
    {
        appliance.send(metaMessage(deviceIdOfCamera(camera), 1));
        std::this_thread::sleep_for(50ms);
        if (handler.objects() > before)
            return true;
    }
    return false;
}

bool logHas(const std::string& text, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline)
    {
        for (const std::string& record: readLogRecords(kLogFileName).records)
        {
            if (record.find(text) != std::string::npos)
                return true;
        }
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

TEST(SecondEngine, EachEngineServesItsOwnAgentsAndAnAgentOfAGoneEngineHearsNothingMore)
{
    ScratchWorkDir workDir("second_engine");
    auto first = std::make_unique<PluginSession>(kFirstIngestPort);
    const auto firstHandler = makePtr<CountingHandler>();
    auto firstAgent = first->addAgent(deviceIdOfCamera(1), firstHandler.get());
    pushVideoFrame(*firstAgent, wallClockUs());
    TestAppliance toFirst(kFirstIngestPort);
    ASSERT_TRUE(toFirst.waitForSubscriber(20s));
    ASSERT_TRUE(delivers(toFirst, 1, *firstHandler, 10s));

    PluginSession second(kSecondIngestPort);
    const auto secondHandler = makePtr<CountingHandler>();
    auto secondAgent = second.addAgent(deviceIdOfCamera(2), secondHandler.get());
    pushVideoFrame(*secondAgent, wallClockUs());
    TestAppliance toSecond(kSecondIngestPort);
    ASSERT_TRUE(toSecond.waitForSubscriber(20s)) << "the second relay did not bind its own ingest port";
    EXPECT_TRUE(logHas(kServedInProcess, 5s));
    EXPECT_TRUE(delivers(toSecond, 2, *secondHandler, 5s)) << "the second engine's agent is not served";
    EXPECT_TRUE(delivers(toFirst, 1, *firstHandler, 5s)) << "the second engine disturbed the first";

    // The first engine goes; its agent stays, as the server may keep it a while longer. The
    // second engine relays the same camera's messages to an agent of its own, never to that one.
    first.reset();
    const auto lateHandler = makePtr<CountingHandler>();
    auto lateAgent = second.addAgent(deviceIdOfCamera(1), lateHandler.get());
    pushVideoFrame(*lateAgent, wallClockUs());
    const auto orphanedBefore = firstHandler->objects();
    for (int round = 0; round < 3; ++round)
        EXPECT_TRUE(delivers(toSecond, 1, *lateHandler, 5s)) << "round " << round;
    EXPECT_EQ(firstHandler->objects(), orphanedBefore) << "an agent heard an engine not its own";

    firstAgent.reset();
    secondAgent.reset();
    lateAgent.reset();
    const LogRecords log = readLogRecords(kLogFileName);
    EXPECT_THAT(log.torn, testing::IsEmpty());
}

} // namespace
} // namespace korvalith::test
