// The first messages of an appliance: the device agents are connected to the engine's loopback
// endpoint before the ingest port opens, so what is sent the moment the relay has subscribed
// arrives, for every camera.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "appliance_messages.h"
#include "test_appliance.h"
#include "counting_handler.h"
#include "plugin_session.h"
#include "scratch_work_dir.h"

namespace korvalith::test {
namespace {

using namespace std::chrono_literals;

constexpr int kCameras = 4;
constexpr int kMessagesPerCamera = 5;

TEST(StartUp, APublisherThatSendsOnceTheRelayHasSubscribedLosesNothing)
{
    ScratchWorkDir workDir("start_up_loss");
    PluginSession session(freeRelayOptions());
    std::vector<nx::sdk::Ptr<CountingHandler>> handlers;
    std::vector<nx::sdk::Ptr<nx::sdk::analytics::IConsumingDeviceAgent>> agents;
    for (int camera = 1; camera <= kCameras; ++camera)
    {
        handlers.push_back(nx::sdk::makePtr<CountingHandler>());
        agents.push_back(session.addAgent(deviceIdOfCamera(camera), handlers.back().get()));
        pushVideoFrame(*agents.back(), wallClockUs());
    }

    const int ingestPort = session.waitForIngestPort();
    TestAppliance appliance(ingestPort);
    ASSERT_TRUE(appliance.waitForSubscriber(20s));
    for (int i = 0; i < kMessagesPerCamera; ++i)
    {
        for (int camera = 1; camera <= kCameras; ++camera)
            ASSERT_TRUE(appliance.send(metaMessage(deviceIdOfCamera(camera), 2 * i + 1)));
    }

    const auto allArrived = [&]
    {
        for (const auto& handler: handlers)
        {
            if (handler->objects() < kMessagesPerCamera)
                return false;
        }
        return true;
    };
    for (const auto end = std::chrono::steady_clock::now() + 5s;
        !allArrived() && std::chrono::steady_clock::now() < end;)
    {
        std::this_thread::sleep_for(20ms);
    }
    for (int camera = 1; camera <= kCameras; ++camera)
        EXPECT_EQ(handlers[camera - 1]->objects(), kMessagesPerCamera) << "camera " << camera;
}

} // namespace
} // namespace korvalith::test
