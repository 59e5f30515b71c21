#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <zmq.h>

#include <engine/engine.h>
#include <nx/sdk/analytics/helpers/engine_info.h>
#include <nx/sdk/helpers/device_info.h>
#include <nx/sdk/helpers/ref_countable.h>
#include <nx/sdk/helpers/string_map.h>
#include <nx/sdk/ptr.h>

#include <tests/support/process_probes/free_ports.h>

#include "engine_events.h"
#include "loopback_tap.h"
#include "port_holder.h"
#include "test_log.h"

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;
using namespace std::chrono_literals;
using nx::sdk::makePtr;
using nx::sdk::Ptr;

/** Covers the relay's start-up wait in these tests, with room for a loaded machine. */
constexpr auto kFirstBindTimeout = 9s;

/** Long enough for a test to deliver its port before the relay's first ingest binding. */
constexpr auto kDeliveryStartDelay = 1s;

/** Covers a poll timeout and a retry interval. */
constexpr auto kNextTurnTimeout = 3s;

/** A release that waits for no poll timeout or start-up wait, with room for a loaded machine. */
constexpr auto kPromptRelease = 250ms;

template<typename Release>
std::chrono::steady_clock::duration timed(Release&& release)
{
    const auto start = std::chrono::steady_clock::now();
    release();
    return std::chrono::steady_clock::now() - start;
}

const std::string kPrefix = "[engine..}] ";
const std::string kRelay = "threadFuncZeromqLoop";

std::string prefixOf(const char* engineId)
{
    return "[engine_" + std::string(engineId).substr(0, 9) + "..}] ";
}

std::string bindErrorLine(const std::string& endpoint, int number)
{
    return kPrefix + kRelay + " bind error " + endpoint + ": " + zmq_strerror(number) + " ("
        + std::to_string(number) + ")";
}

/** The line of a failed bind to an endpoint that another socket holds. */
std::string takenErrorLine(const std::string& endpoint)
{
    return bindErrorLine(endpoint, takenEndpointError(endpoint));
}

std::string loopbackEndpointOf(const PortHolder& holder)
{
    return "tcp://127.0.0.1:" + std::to_string(holder.port());
}

class IngestRelayTest: public ::testing::Test
{
protected:
    /** An engine whose relay republishes at the test's own loopback endpoint. */
    Ptr<Engine> makeEngine(std::chrono::milliseconds startDelay)
    {
        return makePtr<Engine>(RelayOptions{startDelay, loopbackEndpoint, {}});
    }

    void deliverServicePort(const std::string& text)
    {
        const auto settings = makePtr<nx::sdk::StringMap>();
        settings->setItem("ServicePort", text);
        const auto result = engine->setSettings(settings.get());
        const auto response = nx::sdk::toPtr(result.value()); //< the caller owns the response
        ASSERT_TRUE(result.isOk());
    }

    void setEngineId(const char* id)
    {
        engine->setEngineInfo(makePtr<nx::sdk::analytics::EngineInfo>(id).get());
    }

    TestLog log;
    PortHolder loopbackHolder{"tcp://127.0.0.1:*"}; //< Held until the test releases it.
    const std::string loopbackEndpoint = loopbackEndpointOf(loopbackHolder);
    LoopbackTap tap{loopbackEndpoint};
    Ptr<Engine> engine; //< Made by the test: the relay binds the loopback endpoint at once.
};

TEST_F(IngestRelayTest, ListensOnTheDefaultPortAndAddsEveryNewOne)
{
    constexpr const char* kIdA = "{1A2B3C4D-0000-4000-8000-000000000001}";
    constexpr const char* kIdB = "{5E6F7A8B-0000-4000-8000-000000000002}";
    constexpr const char* kIdC = "{9C0D1E2F-0000-4000-8000-000000000003}";
    loopbackHolder.release(); //< Free for the relay, which takes it at once.
    engine = makeEngine(/*startDelay*/ 0s);

    EXPECT_TRUE(log.waitForLine(kPrefix + kRelay + " start!!", 1s));
    ASSERT_TRUE(log.waitForLine(kPrefix + kRelay + " bind tcp://*:9011", kFirstBindTimeout));
    EXPECT_EQ(engine->servicePort(), 9011);
    EXPECT_TRUE(tap.relays(9011));

    // The server replaces the print prefix while the relay writes its lines with it.
    std::atomic<bool> replacing{true};
    std::thread server(
        [&]
        {
            while (replacing)
            {
                setEngineId(kIdA);
                setEngineId(kIdB);
            }
        });
    deliverServicePort("9012");
    const auto secondBind = log.waitForLineEndingWith(" bind tcp://*:9012", kNextTurnTimeout);
    replacing = false;
    server.join();
    ASSERT_TRUE(secondBind);
    EXPECT_TRUE(startsWith(*secondBind, prefixOf(kIdA) + kRelay)
        || startsWith(*secondBind, prefixOf(kIdB) + kRelay)) << *secondBind;

    // Back to a port that is still bound: only the line, no failure.
    setEngineId(kIdC);
    deliverServicePort("9011");
    EXPECT_TRUE(log.waitForLine(prefixOf(kIdC) + kRelay + " bind tcp://*:9011", kNextTurnTimeout));
    EXPECT_TRUE(tap.relays(9011));
    EXPECT_TRUE(tap.relays(9012));
    EXPECT_EQ(log.count(" error"), 0u);

    const auto stopStart = std::chrono::steady_clock::now();
    engine.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - stopStart, 2s);

    // The relay has ended before the base of the engine goes.
    const auto lines = log.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], prefixOf(kIdC) + kRelay + " terminated!!");
    EXPECT_TRUE(startsWith(lines.back(), prefixOf(kIdC) + "Destroyed ")) << lines.back();
}

TEST_F(IngestRelayTest, FailedBindsAreRetriedUntilTheyWork)
{
    PortHolder ingestHolder("tcp://*:9013");
    const auto events = makePtr<EngineEvents>();
    engine = makeEngine(kDeliveryStartDelay);
    deliverServicePort("9013");

    // The loopback endpoint is tried first, at once; the ingest port after the start-up wait. The
    // server sets its handler a moment after it has made the engine: the event of the loopback
    // endpoint, met before, waits for it.
    ASSERT_TRUE(log.waitForLine(takenErrorLine(loopbackEndpoint), 1s));
    engine->setHandler(events.get());
    ASSERT_TRUE(log.waitForLine(takenErrorLine("tcp://*:9013"), kFirstBindTimeout));
    EXPECT_TRUE(canBind("tcp://*:9011")) << "the delivered port, not the default, is the first";

    deliverServicePort("70000");
    EXPECT_TRUE(log.waitForLine(bindErrorLine("tcp://*:70000", EINVAL), kNextTurnTimeout));
    deliverServicePort("-1");
    EXPECT_TRUE(log.waitForLine(bindErrorLine("tcp://*:-1", EINVAL), kNextTurnTimeout));

    ingestHolder.release();
    loopbackHolder.release();
    EXPECT_TRUE(log.waitForLine(kPrefix + kRelay + " bind tcp://*:9013", kNextTurnTimeout));
    EXPECT_TRUE(log.waitForLine(kPrefix + kRelay + " bind " + loopbackEndpoint, kNextTurnTimeout));
    EXPECT_TRUE(tap.relays(9013));

    // The retry that bound the freed endpoints tried the invalid ones as well, without a line.
    EXPECT_EQ(log.count(" bind error"), 4u);
    EXPECT_TRUE(canBind("tcp://*:4464"));
    EXPECT_TRUE(canBind("tcp://*:65535"));

    // The server's users: the taken loopback endpoint, the taken ingest port once (the invalid
    // ports of the same minute are counted for the next event of the kind), and the port bound.
    ASSERT_TRUE(events->waitForCount(3, kNextTurnTimeout));
    const auto told = events->events();
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0].rfind("1|Loopback endpoint cannot be bound|The engine cannot listen on " + loopbackEndpoint
        + ": " + zmq_strerror(takenEndpointError(loopbackEndpoint)), 0), 0u) << told[0];
    EXPECT_EQ(told[1].rfind("2|Ingest port cannot be bound|The engine cannot listen for the appliances on port 9013 "
        "(tcp://*:9013): " + std::string(zmq_strerror(takenEndpointError("tcp://*:9013"))), 0), 0u) << told[1];
    EXPECT_EQ(told[2], "0|Ingest port bound|The engine listens for the appliances on port 9013 (tcp://*:9013) again.");
}

// A stop wakes the relay wherever it waits; the server may release the engine before or after its
// agents.
TEST_F(IngestRelayTest, ReleasingTheEngineReturnsAtOnceInItsStartUpWaitAndWhileItPolls)
{
    loopbackHolder.release();
    const int ingestPort = freeTcpPort();
    engine = makeEngine(/*startDelay*/ 1h);
    ASSERT_TRUE(log.waitForLine(kPrefix + kRelay + " start!!", 1s));
    EXPECT_LT(timed([&] { engine.reset(); }), kPromptRelease) << "in the start-up wait";
    EXPECT_EQ(log.count(kRelay + " terminated!!"), 1u);

    for (const bool agentFirst: {false, true})
    {
        SCOPED_TRACE(agentFirst ? "the agent released first" : "the engine released first");
        engine = makeEngine(kDeliveryStartDelay);
        deliverServicePort(std::to_string(ingestPort));
        auto agent = nx::sdk::toPtr(engine->obtainDeviceAgent(
            makePtr<nx::sdk::DeviceInfo>("{6A5B4C3D-0000-4000-8000-00000000000B}").get()).value());
        ASSERT_TRUE(agent);
        // The relay polls once it has forwarded the tap's probes.
        ASSERT_TRUE(tap.relays(ingestPort, kFirstBindTimeout));
        if (agentFirst)
        {
            EXPECT_LT(timed([&] { agent.reset(); }), kPromptRelease);
        }
        EXPECT_LT(timed([&] { engine.reset(); }), kPromptRelease);
        EXPECT_LT(timed([&] { agent.reset(); }), kPromptRelease);
    }
    EXPECT_EQ(log.count(kRelay + " terminated!!"), 3u);
}

// The appliance sends the camera's id in lower case: the camera gets none of it, the log says
// nothing new, and the server's users get one warning that names both forms.
TEST_F(IngestRelayTest, AThousandMessagesWithALowerCaseCameraIdGiveOneWarning)
{
    loopbackHolder.release();
    const int ingestPort = freeTcpPort();
    const std::string ingestPortText = std::to_string(ingestPort);
    const auto events = makePtr<EngineEvents>();
    engine = makeEngine(kDeliveryStartDelay);
    engine->setHandler(events.get());
    deliverServicePort(ingestPortText);
    const auto agent = nx::sdk::toPtr(
        engine->obtainDeviceAgent(makePtr<nx::sdk::DeviceInfo>("{6A5B4C3D-0000-4000-8000-00000000000A}").get()).value());
    ASSERT_TRUE(agent);
    ASSERT_TRUE(log.waitForLine(kPrefix + kRelay + " bind tcp://*:" + ingestPortText, kFirstBindTimeout));
    ASSERT_TRUE(tap.relays(ingestPort));

    zmq::context_t context;
    zmq::socket_t appliance(context, zmq::socket_type::pub);
    appliance.set(zmq::sockopt::linger, 0);
    appliance.connect("tcp://127.0.0.1:" + ingestPortText);
    zmq::socket_t markers(context, zmq::socket_type::sub);
    markers.set(zmq::sockopt::linger, 0);
    const std::string marker = R"({"src_uuid":"marker"})";
    markers.set(zmq::sockopt::subscribe, marker);
    markers.connect(loopbackEndpoint);

    const std::string message = R"({"src_uuid":"6a5b4c3d-0000-4000-8000-00000000000a","event":{}})";
    // The first ones may go before the connection is made.
    while (!events->waitForCount(1, 100ms))
        appliance.send(zmq::buffer(message), zmq::send_flags::none);
    for (int i = 0; i < 1000; ++i)
        appliance.send(zmq::buffer(message), zmq::send_flags::none);
    // Once a marker sent after them on the same connection is out, the relay has judged them all.
    // (The markers' subscription itself comes through first: on a loaded machine, seconds.)
    bool relayed = false;
    for (const auto end = std::chrono::steady_clock::now() + 20s; !relayed && std::chrono::steady_clock::now() < end;)
    {
        appliance.send(zmq::buffer(marker), zmq::send_flags::none);
        zmq::pollitem_t item{markers.handle(), 0, ZMQ_POLLIN, 0};
        relayed = zmq::poll(&item, 1, 100ms) > 0;
    }
    ASSERT_TRUE(relayed);

    EXPECT_EQ(events->events(), std::vector<std::string>{"1|Camera id nearly matches|1 message for camera id "
        "\"6a5b4c3d-0000-4000-8000-00000000000a\" reached no camera: the id differs from this server's camera "
        "6A5B4C3D-0000-4000-8000-00000000000A (another letter case). The appliance must begin each message with "
        "{\"src_uuid\":\"6A5B4C3D-0000-4000-8000-00000000000A\", byte for byte."});
    EXPECT_EQ(log.count(" exception"), 0u);

    // The markers and the tap's probes are for cameras this engine does not have: no event, only
    // their count, which the relay logs at the latest when it ends.
    EXPECT_EQ(log.count("messages for cameras of other servers"), 0u) << "within the first minute";
    engine.reset();
    std::size_t others = 0;
    for (const auto& line: log.lines())
    {
        const std::string label = kRelay + " messages for cameras of other servers: ";
        if (const auto at = line.find(label); at != std::string::npos)
            others = std::stoul(line.substr(at + label.size()));
    }
    EXPECT_GE(others, 2u);
    EXPECT_EQ(events->events().size(), 1u);
}

} // namespace
} // namespace korvalith::test
