// Descriptors run out: cameras added past the process's limit leave the process running, the
// agents that got their sockets deliver and the others keep trying, each with one line; a relay
// that meets the limit when it makes its ingest socket binds it once descriptors are free again.

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <tests/support/process_probes/free_ports.h>
#include <tests/support/process_probes/process_usage.h>

#include "descriptor_exhaustion.h"
#include "appliance_messages.h"
#include "test_appliance.h"
#include "counting_handler.h"
#include "log_records.h"
#include "plugin_session.h"
#include "scratch_work_dir.h"

namespace korvalith::test {
namespace {

using namespace std::chrono_literals;


/** Descriptors left to the process beyond those it holds: far fewer than the agents need. */
constexpr int kSpareDescriptors = 100;
constexpr int kCameras = 160;

/** Past the relay's start-up wait of 5 s, with time for a few of its retries. */
constexpr auto kRelayStartUpMark = 8s;

constexpr const char* kRefusedSocket = "socket error: Too many open files (24)";
constexpr const char* kSocketBackAgain = "threadFuncZeromqProcess socket error over after ";

TEST(DescriptorExhaustion, AgentsPastTheLimitLeaveTheProcessRunningAndTheFirstOnesDelivering)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address checker's runtime needs descriptors of its own";
#endif
    ScratchWorkDir workDir("descriptor_exhaustion");
    PluginSession session(freeRelayOptions());
    const int ingestPort = session.waitForIngestPort();
    TestAppliance appliance(ingestPort);
    ASSERT_TRUE(appliance.waitForSubscriber(20s));

    std::optional<DescriptorLimit> limit;
    limit.emplace(static_cast<rlim_t>(currentProcessResources().openHandles + kSpareDescriptors));
    EXPECT_TRUE(limit->lowered());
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
    // An agent costs one descriptor: most of the spare ones go to cameras, but not all fit.
    EXPECT_GE(delivering, kSpareDescriptors / 2);
    EXPECT_LT(delivering, kCameras);
    // Five seconds of retries, about once a second: still one line for each refused agent, and
    // one more for each agent that got its socket after all (descriptors come and go meanwhile).
    // The episodes still open are those of agents without a socket, which do not deliver.
    std::size_t refusals = 0;
    std::size_t recoveries = 0;
    for (const std::string& record: readLogRecords(kLogFileName).records)
    {
        refusals += record.find(kRefusedSocket) != std::string::npos ? 1 : 0;
        recoveries += record.find(kSocketBackAgain) != std::string::npos ? 1 : 0;
    }
    EXPECT_GT(refusals, 0u);
    ASSERT_LE(recoveries, refusals);
    EXPECT_LE(refusals - recoveries, static_cast<std::size_t>(kCameras - delivering))
        << refusals << " refusal lines, " << recoveries << " agents with their socket again, "
        << delivering << " cameras delivering";

    // Each agent takes up to its poll timeout to stop: all at once, not one after the other.
    std::vector<std::thread> releases;
    for (auto& agent: agents)
        releases.emplace_back([released = std::move(agent)]() mutable { released.reset(); });
    for (auto& release: releases)
        release.join();
}

TEST(DescriptorExhaustion, ARelayShortOfDescriptorsAtItsStartUpMarkBindsOnceTheyAreFree)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address checker's runtime needs descriptors of its own";
#endif
    ScratchWorkDir workDir("descriptor_exhaustion_relay");
    const int ingestPort = freeTcpPort();
    std::optional<PluginSession> session;
    // The product's start-up wait, which the exhaustion below spans.
    session.emplace(ingestPort, relayOptionsAt(freeLoopbackEndpoint()));
    const auto handler = nx::sdk::makePtr<CountingHandler>();
    auto agent = session->addAgent(deviceIdOfCamera(1), handler.get());
    pushVideoFrame(*agent, wallClockUs());

    {
        // Before the relay's start-up wait is over: it cannot make its ingest socket then.
        const DescriptorExhaustion exhaustion;
        std::this_thread::sleep_for(kRelayStartUpMark);
    }
    const LogRecords refused = readLogRecords(kLogFileName);
    const auto count = [&](const LogRecords& log, const std::string& text)
    {
        return std::count_if(log.records.begin(), log.records.end(),
            [&](const std::string& record) { return record.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count(refused, std::string("threadFuncZeromqLoop ") + kRefusedSocket), 1);

    TestAppliance appliance(ingestPort);
    ASSERT_TRUE(appliance.waitForSubscriber(10s)) << "the relay never bound its ingest port";
    for (const auto end = std::chrono::steady_clock::now() + 5s;
        handler->objects() == 0 && std::chrono::steady_clock::now() < end;)
    {
        appliance.send(metaMessage(deviceIdOfCamera(1), 1));
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_GT(handler->objects(), 0);
    EXPECT_EQ(count(readLogRecords(kLogFileName), "threadFuncZeromqLoop terminated!!"), 0);
    agent.reset();
    session.reset();
}

} // namespace
} // namespace korvalith::test
