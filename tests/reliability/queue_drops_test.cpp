// A burst to one camera faster than its agent takes it: every message is delivered or counted as
// dropped at the camera's full queue, in the engine's "Messages dropped: queue full" events.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <nx/sdk/analytics/i_device_agent.h>
#include <nx/sdk/analytics/i_engine.h>
#include <nx/sdk/helpers/ref_countable.h>

#include "appliance_messages.h"
#include "plugin_session.h"
#include "scratch_work_dir.h"
#include "test_appliance.h"

namespace korvalith::test {
namespace {

using namespace std::chrono_literals;

constexpr int kBurst = 5000;
constexpr const char* kQueueFullCaption = "Messages dropped: queue full";

/** The engine's events of full queues, as the server receives them: their descriptions. */
class QueueFullEvents: public nx::sdk::RefCountable<nx::sdk::analytics::IEngine::IHandler>
{
public:
    nx::sdk::IRefCountable* queryInterface(const char* id) override
    {
        return nx::sdk::queryInterfaceOf<nx::sdk::analytics::IEngine::IHandler, nx::sdk::IRefCountable>(this, id);
    }

    void handlePluginDiagnosticEvent(nx::sdk::analytics::IPluginDiagnosticEvent* event) override
    {
        if (std::string(event->caption()) != kQueueFullCaption)
            return;
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_descriptions.push_back(event->description());
    }

    std::vector<std::string> descriptions() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_descriptions;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_descriptions;
};

/** A server that takes its time over each packet, so that the camera's queue fills: counts them. */
class SlowHandler final: public nx::sdk::RefCountable<nx::sdk::analytics::IDeviceAgent::IHandler>
{
public:
    nx::sdk::IRefCountable* queryInterface(const char* id) override
    {
        return nx::sdk::queryInterfaceOf<IHandler, nx::sdk::IRefCountable>(this, id);
    }

    void handleMetadata(nx::sdk::analytics::IMetadataPacket*) override
    {
        std::this_thread::sleep_for(200us);
        ++m_packets;
    }

    void handlePluginDiagnosticEvent(nx::sdk::analytics::IPluginDiagnosticEvent*) override {}

    std::int64_t objects() const { return m_packets; }

private:
    std::atomic<std::int64_t> m_packets{0};
};

TEST(QueueDrops, aBurstToOneCameraIsDeliveredOrCountedAsDroppedEveryMessage)
{
    ScratchWorkDir workDir("queue_drops");
    const auto events = nx::sdk::makePtr<QueueFullEvents>();
    const auto handler = nx::sdk::makePtr<SlowHandler>();
    {
        PluginSession session(freeRelayOptions());
        session.engine().setHandler(events.get());
        const auto agent = session.addAgent(kCameraA, handler.get());
        pushVideoFrame(*agent, wallClockUs());
        const int ingestPort = session.waitForIngestPort();
        TestAppliance appliance(ingestPort);
        ASSERT_TRUE(appliance.waitForSubscriber(20s));

        for (int sent = 0; sent < kBurst;)
        {
            if (appliance.send(metaMessage(kCameraA, sent)))
                ++sent;
            else
                std::this_thread::sleep_for(100us);
        }
        // Until the agent has handled what it was given; the engine then stops and tells the rest.
        waitUntilSettled([&] { return handler->objects(); });
    }

    const auto descriptions = events->descriptions();
    ASSERT_FALSE(descriptions.empty()) << "no drop was told";
    long long dropped = 0;
    for (const std::string& description: descriptions)
    {
        // The count first, in plain digits, then the camera.
        char* end = nullptr;
        dropped += std::strtoll(description.c_str(), &end, 10);
        EXPECT_NE(end, description.c_str()) << description;
        EXPECT_NE(description.find(" for camera " + kCameraA + " w"), std::string::npos) << description;
    }
    EXPECT_GT(dropped, 0);
    EXPECT_EQ(dropped + handler->objects(), kBurst)
        << dropped << " counted as dropped, " << handler->objects() << " delivered";
}

} // namespace
} // namespace korvalith::test
