// Cameras added past the process's descriptor limit: the process goes on, the agents that got
// their sockets deliver, and the others keep trying without taking anything down.

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "support/appliance_messages.h"
#include "support/test_appliance.h"
#include "support/counting_handler.h"
#include "support/log_records.h"
#include "support/plugin_session.h"
#include "support/process_resources.h"
#include "support/scratch_work_dir.h"

namespace korvalith::reliability {
namespace {

using namespace std::chrono_literals;

constexpr int kIngestPort = 9352;

/** Descriptors left to the process beyond those it holds: far fewer than the agents need. */
constexpr int kSpareDescriptors = 100;
constexpr int kCameras = 80;

/** Lowers the soft descriptor limit of this process for its lifetime. */
class DescriptorLimit
{
public:
    explicit DescriptorLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = limit;
        EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    }

    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &m_saved); }

private:
    rlimit m_saved{};
};

TEST(DescriptorExhaustion, AgentsPastTheLimitLeaveTheProcessRunningAndTheFirstOnesDelivering)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address checker's runtime needs descriptors of its own";
#endif
    ScratchWorkDir workDir("descriptor_exhaustion");
    PluginSession session(kIngestPort);
    TestAppliance appliance(kIngestPort);
    ASSERT_TRUE(appliance.waitForSubscriber(20s));

    std::optional<DescriptorLimit> limit;
    limit.emplace(static_cast<rlim_t>(currentProcessResources().openHandles + kSpareDescriptors));
    std::vector<nx::sdk::Ptr<CountingHandler>> handlers;
    std::vector<nx::sdk::Ptr<nx::sdk::analytics::IConsumingDeviceAgent>> agents;
    for (int camera = 1; camera <= kCameras; ++camera)
    {
        handlers.push_back(nx::sdk::makePtr<CountingHandler>());
        agents.push_back(session.addAgent(deviceIdOfCamera(camera), handlers.back().get()));
        pushVideoFrame(*agents.back(), wallClockUs());
    }

    // Each camera is sent to until it delivers or the time is up.
    int delivering = 0;
    for (const auto end = std::chrono::steady_clock::now() + 5s;
        delivering < kCameras && std::chrono::steady_clock::now() < end;)
    {
        delivering = 0;
        for (int camera = 1; camera <= kCameras; ++camera)
        {
            if (handlers[camera - 1]->objects() > 0)
                ++delivering;
            else
                appliance.send(metaMessage(deviceIdOfCamera(camera), 1));
        }
        std::this_thread::sleep_for(100ms);
    }

    limit.reset(); //< The log is read with a descriptor of its own.
    // An agent costs a few descriptors: a good share of the cameras fit, but not all.
    EXPECT_GE(delivering, kSpareDescriptors / 6);
    EXPECT_LT(delivering, kCameras);
    bool refused = false;
    for (const std::string& record: readLogRecords(kCurrentLogFile).records)
        refused = refused || record.find("socket error: Too many open files (24)") != std::string::npos;
    EXPECT_TRUE(refused);

    // Each agent takes up to its poll timeout to stop: all at once, not one after the other.
    std::vector<std::thread> releases;
    for (auto& agent: agents)
        releases.emplace_back([released = std::move(agent)]() mutable { released.reset(); });
    for (auto& release: releases)
        release.join();
}

} // namespace
} // namespace korvalith::reliability
