// A message beyond the ingest bound (1 MiB) from outside: the relay drops it with the connection
// that sent it, and the appliance's reconnected socket carries the next messages as before.

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "appliance_messages.h"
#include "test_appliance.h"
#include "counting_handler.h"
#include "plugin_session.h"
#include "scratch_work_dir.h"

namespace korvalith::test {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kBound = 1024 * 1024;

bool objectsArrive(TestAppliance& appliance, const CountingHandler& handler, std::chrono::milliseconds timeout)
{
    const auto before = handler.objects();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline)
    {
        appliance.send(metaMessage(deviceIdOfCamera(1), 1));
        std::this_thread::sleep_for(100ms);
        if (handler.objects() > before)
            return true;
    }
    return false;
}

TEST(IngestBound, AMessageBeyondOneMebibyteIsDroppedAndTheApplianceGoesOn)
{
    ScratchWorkDir workDir("ingest_bound");
    PluginSession session(freeRelayOptions());
    const auto handler = nx::sdk::makePtr<CountingHandler>();
    auto agent = session.addAgent(deviceIdOfCamera(1), handler.get());
    pushVideoFrame(*agent, wallClockUs());
    const int ingestPort = session.waitForIngestPort();
    TestAppliance appliance(ingestPort);
    ASSERT_TRUE(appliance.waitForSubscriber(20s));
    ASSERT_TRUE(objectsArrive(appliance, *handler, 10s));

    // At the bound it passes, whole.
    auto before = handler->objects();
    ASSERT_TRUE(appliance.send(paddedMetaMessage(deviceIdOfCamera(1), kBound)));
    for (int i = 0; i < 100 && handler->objects() == before; ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(handler->objects(), before + 1);

    // One byte more and it is gone; the next messages come through once the appliance reconnects.
    before = handler->objects();
    ASSERT_TRUE(appliance.send(paddedMetaMessage(deviceIdOfCamera(1), kBound + 1)));
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(handler->objects(), before);
    EXPECT_TRUE(objectsArrive(appliance, *handler, 10s));
}

} // namespace
} // namespace korvalith::test
