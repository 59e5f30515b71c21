// A free ingest port that another process takes before the engine binds it: the session moves its
// engine to a new free port, and the appliance's messages reach this engine, not the other.

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <zmq.hpp>

#include <protocol/endpoints.h>

#include "appliance_messages.h"
#include "counting_handler.h"
#include "plugin_session.h"
#include "scratch_work_dir.h"
#include "test_appliance.h"

namespace korvalith::test {
namespace {

using namespace std::chrono_literals;
using nx::vms_server_plugins::analytics::sample::ingestEndpoint;

TEST(TakenIngestPort, ThePortThatAnotherListenerTookFirstIsReplacedAndNothingReachesThatListener)
{
    ScratchWorkDir workDir("taken_ingest_port");
    auto relayOptions = freeRelayOptions();
    relayOptions.startDelay = 2s; //< Room for the other listener to come first on a loaded machine.
    PluginSession session(relayOptions);
    const int picked = session.ingestPort();

    // Where another engine's relay would listen, as it does for a port that it picked too.
    zmq::context_t context;
    zmq::socket_t other(context, zmq::socket_type::sub);
    other.set(zmq::sockopt::linger, 0);
    other.set(zmq::sockopt::subscribe, "");
    other.bind(ingestEndpoint(picked));

    const auto handler = nx::sdk::makePtr<CountingHandler>();
    const auto agent = session.addAgent(deviceIdOfCamera(1), handler.get());
    pushVideoFrame(*agent, wallClockUs());
    const int ingestPort = session.waitForIngestPort();
    EXPECT_NE(ingestPort, picked);

    TestAppliance appliance(ingestPort);
    ASSERT_TRUE(appliance.waitForSubscriber(20s));
    for (const auto end = std::chrono::steady_clock::now() + 10s;
        handler->objects() == 0 && std::chrono::steady_clock::now() < end;)
    {
        appliance.send(metaMessage(deviceIdOfCamera(1), 1));
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_GT(handler->objects(), 0);
    zmq::message_t astray;
    EXPECT_FALSE(other.recv(astray, zmq::recv_flags::dontwait)) << astray.to_string();
}

} // namespace
} // namespace korvalith::test
