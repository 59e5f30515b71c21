// The concurrency of a live server, in one process and over real sockets: settings deliveries,
// video frames, engine information and agents coming and going, all racing with the message
// traffic that the relay and the subscription threads carry. Run plainly and under both
// sanitizers; ThreadSanitizer turns any unguarded access among them into a failure.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nx/sdk/analytics/helpers/engine_info.h>

#include <tests/support/process_probes/free_ports.h>

#include "appliance_messages.h"
#include "test_appliance.h"
#include "counting_handler.h"
#include "log_records.h"
#include "plugin_session.h"
#include "scratch_work_dir.h"

namespace korvalith::test {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using nx::sdk::makePtr;
using nx::sdk::Ptr;
using nx::sdk::analytics::IConsumingDeviceAgent;

constexpr int kStableCameras = 4;
// Outside the stable range of 0 to 3, so messages for the camera that comes and goes are never
// addressed to a stable one.
constexpr int kChurnCamera = 100;
constexpr auto kStorm = 4s;

/** Runs the body in a loop on its own thread until the storm is over. */
class Racer
{
public:
    // The flag is held by reference and must outlive the thread; the body is copied, but whatever
    // it captures by reference must outlive the thread too. The flag is read only between turns,
    // so a turn that has begun runs to its end.
    template<typename Body>
    Racer(const std::atomic<bool>& stop, Body body):
        m_thread([&stop, body]() mutable { for (int turn = 0; !stop; ++turn) body(turn); })
    {
    }
    // Blocks until the current turn is over. The flag must be set before a Racer leaves its scope,
    // or the join never returns.
    ~Racer() { m_thread.join(); }

private:
    std::thread m_thread;
};

// Members are destroyed in reverse order, so the agent is released before the test drops its own
// reference to the handler.
struct StableCamera
{
    Ptr<CountingHandler> handler = makePtr<CountingHandler>();
    Ptr<IConsumingDeviceAgent> agent;
};

// Polls about every 20 ms and returns whether the condition came true. The condition is checked at
// least once, even with a zero timeout, and once more after the last sleep. It runs on the calling
// thread and may have effects: callers here send a message on each try.
bool waitFor(const std::function<bool()>& condition, milliseconds timeout)
{
    const auto deadline = steady_clock::now() + timeout;
    while (!condition())
    {
        if (steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

TEST(ConcurrencyStress, SettingsFramesEngineInfoAndAgentRemovalRaceWithTraffic)
{
    ScratchWorkDir workDir("concurrency_stress");
    const int ingestPort = freeTcpPort();
    const int otherIngestPort = freeTcpPort();
    PluginSession session(ingestPort, freeRelayOptions());
    TestAppliance appliance(ingestPort);

    std::vector<StableCamera> cameras(kStableCameras);
    for (int i = 0; i < kStableCameras; ++i)
    {
        cameras[i].agent = session.addAgent(deviceIdOfCamera(i), cameras[i].handler.get());
        pushVideoFrame(*cameras[i].agent, wallClockUs());
    }
    ASSERT_TRUE(appliance.waitForSubscriber(20s)) << "the relay never bound the ingest port";
    ASSERT_TRUE(waitFor(
        [&]
        {
            bool all = true;
            for (int i = 0; i < kStableCameras; ++i)
            {
                appliance.send(twoObjectMetaMessage(deviceIdOfCamera(i), 1));
                all = all && cameras[i].handler->packets() > 0;
            }
            return all;
        }, 10s)) << "the path from the appliance to every agent never opened";

    std::atomic<bool> stop{false};
    std::atomic<int> churnCycles{0};
    std::atomic<int> packetsAfterRemoval{0};
    std::atomic<int> handlersStillReferenced{0};
    {
        // The appliance floods the stable cameras and the one whose agent comes and goes.
        Racer traffic(stop,
            [&](int turn)
            {
                for (int i = 0; i < kStableCameras; ++i)
                    appliance.send(twoObjectMetaMessage(deviceIdOfCamera(i), turn % 50));
                appliance.send(twoObjectMetaMessage(deviceIdOfCamera(kChurnCamera), turn % 50));
                if (turn % 5 == 0)
                {
                    appliance.send(eventMessage(deviceIdOfCamera(turn % kStableCameras), turn % 50));
                    appliance.send(eventMessage(deviceIdOfCamera(kChurnCamera), turn % 50));
                }
                if (turn % 20 == 0)
                    std::this_thread::sleep_for(1ms);
            });
        Racer frames(stop,
            [&](int)
            {
                for (auto& camera: cameras)
                    pushVideoFrame(*camera.agent, wallClockUs());
                std::this_thread::sleep_for(1ms);
            });
        Racer agentSettings(stop,
            [&](int turn)
            {
                Settings settings = serverDefaultAgentSettings();
                settings["enableDebugDump"] = turn % 2 ? "true" : "false";
                settings["enableMetadata"] = turn % 3 ? "true" : "false";
                settings["showCounter"] = turn % 4 ? "true" : "false";
                settings["timeCorrection"] = std::to_string(turn % 200 - 100);
                deliverSettings(*cameras[turn % kStableCameras].agent, settings);
                std::this_thread::sleep_for(2ms);
            });
        Racer engineSettings(stop,
            [&](int turn)
            {
                // Each change makes the relay bind (or find bound) the other port and log it.
                deliverSettings(session.engine(),
                    {{"ServicePort", std::to_string(turn % 2 ? otherIngestPort : ingestPort)}});
                std::this_thread::sleep_for(50ms);
            });
        Racer engineInfo(stop,
            [&](int turn)
            {
                const auto info = makePtr<nx::sdk::analytics::EngineInfo>(
                    turn % 2 ? "{0E7D1C5B-0000-4000-8000-00000000000A}" : "{0E7D1C5B-0000-4000-8000-00000000000B}");
                session.engine().setEngineInfo(info.get());
                std::this_thread::sleep_for(1ms);
            });
        Racer churn(stop,
            [&](int turn)
            {
                const auto handler = makePtr<CountingHandler>();
                auto agent = session.addAgent(deviceIdOfCamera(kChurnCamera), handler.get());
                std::mt19937 random(turn);
                for (int frame = random() % 50; frame > 0; --frame)
                {
                    pushVideoFrame(*agent, wallClockUs());
                    std::this_thread::sleep_for(2ms);
                }
                agent.reset();
                const std::int64_t atRemoval = handler->packets();
                std::this_thread::sleep_for(20ms);
                packetsAfterRemoval += (int) (handler->packets() - atRemoval);
                handlersStillReferenced += handler->refCount() != 1 ? 1 : 0;
                ++churnCycles;
            });
        std::this_thread::sleep_for(kStorm);
        stop = true;
    }

    EXPECT_GE(churnCycles, 1);
    EXPECT_EQ(packetsAfterRemoval, 0) << "a released agent still handed packets over";
    EXPECT_EQ(handlersStillReferenced, 0) << "a released agent kept its handler";

    // The storm is over: every camera's path works as before.
    for (int i = 0; i < kStableCameras; ++i)
    {
        deliverSettings(*cameras[i].agent, serverDefaultAgentSettings());
        pushVideoFrame(*cameras[i].agent, wallClockUs());
        const std::int64_t before = cameras[i].handler->objects();
        EXPECT_TRUE(waitFor(
            [&]
            {
                appliance.send(twoObjectMetaMessage(deviceIdOfCamera(i), 7));
                return cameras[i].handler->objects() > before;
            }, 5s)) << "camera " << i;
        EXPECT_EQ(cameras[i].handler->untimed(), 0);
    }

    cameras.clear();
    const LogRecords log = readLogRecords(kLogFileName);
    EXPECT_THAT(log.torn, testing::IsEmpty());
    EXPECT_GT(log.records.size(), 0u);
    for (const std::string& record: log.records)
        EXPECT_EQ(record.find(" exception: "), std::string::npos) << record;
}

} // namespace
} // namespace korvalith::test
