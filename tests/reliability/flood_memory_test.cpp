// A flood of the largest messages that the ingest port accepts, all for one camera whose agent
// cannot keep up: the queues are bounded in messages, so the process stays within its bound.

#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/appliance_messages.h"
#include "support/appliance_publisher.h"
#include "support/counting_handler.h"
#include "support/plugin_session.h"
#include "support/process_resources.h"
#include "support/scratch_work_dir.h"

namespace korvalith::reliability {
namespace {

using namespace std::chrono_literals;

constexpr int kIngestPort = 9353;
constexpr std::size_t kLargestMessage = 1024 * 1024;
constexpr std::int64_t kProcessBound = 512LL * 1024 * 1024;

/** Far more than the queues of one camera hold. */
constexpr int kFloodMessages = 1500;

TEST(FloodMemory, TheLargestMessagesFloodingOneCameraKeepTheProcessUnder512MiB)
{
    ScratchWorkDir workDir("flood_memory");
    PluginSession session(kIngestPort);
    const auto handler = nx::sdk::makePtr<CountingHandler>();
    const auto agent = session.addAgent(deviceIdOfCamera(1), handler.get());
    pushVideoFrame(*agent, wallClockUs());
    // The test's own publisher holds only a few of the messages.
    AppliancePublisher appliance(kIngestPort, /*sendHighWaterMark*/ 4);
    ASSERT_TRUE(appliance.waitForSubscriber(20s));

    const std::string message = paddedMetaMessage(srcUuidOfCamera(1), kLargestMessage);
    int sent = 0;
    for (const auto end = std::chrono::steady_clock::now() + 20s;
        sent < kFloodMessages && std::chrono::steady_clock::now() < end;)
    {
        if (appliance.send(message))
            ++sent;
        else
            std::this_thread::sleep_for(100us);
    }
    ASSERT_EQ(sent, kFloodMessages);

    // Until the agent has handled what it was given.
    for (auto last = handler->objects();; )
    {
        std::this_thread::sleep_for(500ms);
        if (handler->objects() == last)
            break;
        last = handler->objects();
    }

    const auto peak = currentProcessResources().peakResidentBytes;
    EXPECT_LT(peak, kProcessBound) << peak / (1024 * 1024) << " MiB at the most";
    EXPECT_GT(handler->objects(), 0);
    std::cout << "peak resident " << peak / (1024 * 1024) << " MiB; " << handler->objects()
              << " of " << sent << " delivered\n";
}

} // namespace
} // namespace korvalith::reliability
