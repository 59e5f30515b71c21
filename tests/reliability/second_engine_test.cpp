// A second engine in the same process, as a server may create after a plugin reload: its relay
// finds the loopback endpoint taken by the first one. It must neither disturb the first engine nor
// give up: once the first engine is gone, it takes the endpoint over and carries the messages.

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/appliance_messages.h"
#include "support/test_appliance.h"
#include "support/counting_handler.h"
#include "support/log_records.h"
#include "support/plugin_session.h"
#include "support/scratch_work_dir.h"

namespace korvalith::reliability {
namespace {

using namespace std::chrono_literals;
using nx::sdk::makePtr;

constexpr int kFirstIngestPort = 9322;
constexpr int kSecondIngestPort = 9323;
constexpr const char* kLoopbackBindError = "threadFuncZeromqLoop bind error tcp://127.0.0.1:788";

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
        for (const std::string& record: readLogRecords(kCurrentLogFile).records)
        {
            if (record.find(text) != std::string::npos)
                return true;
        }
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

TEST(SecondEngine, WaitsForTheTakenLoopbackEndpointAndTakesItOverWhenTheFirstEngineGoes)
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
    EXPECT_TRUE(logHas(kLoopbackBindError, 5s));
    EXPECT_TRUE(delivers(toFirst, 1, *firstHandler, 5s)) << "the second engine disturbed the first";

    // The first engine goes; its agent stays, as the server may keep it a while longer.
    first.reset();
    EXPECT_TRUE(delivers(toSecond, 2, *secondHandler, 10s)) << "the second engine never took over";
    EXPECT_TRUE(delivers(toSecond, 1, *firstHandler, 5s)) << "an agent is bound to no engine";

    firstAgent.reset();
    secondAgent.reset();
    const LogRecords log = readLogRecords(kCurrentLogFile);
    EXPECT_THAT(log.torn, testing::IsEmpty());
}

} // namespace
} // namespace korvalith::reliability
