// A flood of large messages, all for one camera whose agent cannot keep up: the queues are
// bounded in messages and a message in bytes, so the process stays within its bound.

#include <chrono>
#include <cstdint>
#include <utility>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <tests/support/process_probes/process_usage.h>

#include "appliance_messages.h"
#include "test_appliance.h"
#include "counting_handler.h"
#include "plugin_session.h"
#include "scratch_work_dir.h"

namespace korvalith::test {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kMebibyte = 1024 * 1024;
constexpr std::int64_t kProcessBound = 512LL * 1024 * 1024;

#if defined(__SANITIZE_ADDRESS__)
// The address checker keeps freed blocks in quarantine and shadows every byte: what the process
// holds is then no reading of the queues.
constexpr bool kMemoryIsTheQueues = false;
#else
constexpr bool kMemoryIsTheQueues = true;
#endif

/**
 * Floods the camera with messages of this size, as fast as the relay takes them, for at most
 * this many or ten seconds, then waits until the agent has handled what it was given. Returns
 * the peak resident memory of the process and the packets that came out.
 */
std::pair<std::int64_t, std::int64_t> floodOneCamera(std::size_t size, int messages)
{
    // A folder of the test's own: the two flood tests may run at the same time.
    ScratchWorkDir workDir(std::string("flood_memory_") + testing::UnitTest::GetInstance()->current_test_info()->name());
    PluginSession session(freeRelayOptions());
    const auto handler = nx::sdk::makePtr<CountingHandler>();
    const auto agent = session.addAgent(deviceIdOfCamera(1), handler.get());
    pushVideoFrame(*agent, wallClockUs());
    // The test's own publisher holds only a few of the messages.
    const int ingestPort = session.waitForIngestPort();
    TestAppliance appliance(ingestPort, /*sendHighWaterMark*/ 4);
    EXPECT_TRUE(appliance.waitForSubscriber(20s));

    const std::string message = paddedMetaMessage(deviceIdOfCamera(1), size);
    int sent = 0;
    for (const auto end = std::chrono::steady_clock::now() + 10s;
        sent < messages && std::chrono::steady_clock::now() < end;)
    {
        if (appliance.send(message))
            ++sent;
        else
            std::this_thread::sleep_for(100us);
    }
    waitUntilSettled([&] { return handler->objects(); });
    return {currentProcessResources().peakResidentBytes, handler->objects()};
}

TEST(FloodMemory, TheLargestAcceptedMessagesFloodingOneCameraKeepTheProcessUnder512MiB)
{
    // Far more than the queues of one camera hold.
    const auto [peak, delivered] = floodOneCamera(kMebibyte, 1500);
    if (kMemoryIsTheQueues)
    {
        EXPECT_LT(peak, kProcessBound) << peak / kMebibyte << " MiB at the most";
    }
    EXPECT_GT(delivered, 0);
}

TEST(FloodMemory, MessagesBeyondTheBoundFloodingOneCameraTakeNoMemory)
{
    const auto [peak, delivered] = floodOneCamera(16 * kMebibyte - 1024, 200);
    if (kMemoryIsTheQueues)
    {
        EXPECT_LT(peak, kProcessBound) << peak / kMebibyte << " MiB at the most";
    }
    EXPECT_EQ(delivered, 0);
}

} // namespace
} // namespace korvalith::test
