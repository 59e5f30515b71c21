#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <zmq.h>

#include <engine/engine.h>
#include <nx/sdk/analytics/helpers/engine_info.h>
#include <nx/sdk/helpers/string_map.h>
#include <nx/sdk/ptr.h>

#include "loopback_tap.h"
#include "port_holder.h"
#include "test_log.h"

namespace nx::vms_server_plugins::analytics::sample::test {
namespace {

using namespace std::chrono_literals;
using nx::sdk::makePtr;
using nx::sdk::Ptr;

/** Covers the relay's start-up wait in these tests, with room for a loaded machine. */
constexpr auto kFirstBindTimeout = 9s;

/** Long enough for a test to deliver its port before the relay's first ingest binding. */
constexpr auto kDeliveryStartDelay = 1s;

/** Covers a poll timeout and a retry interval. */
constexpr auto kNextTurnTimeout = 3s;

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
        return makePtr<Engine>(RelayOptions{startDelay, loopbackEndpoint});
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
    engine = makeEngine(kDeliveryStartDelay);
    deliverServicePort("9013");

    // The loopback endpoint is tried first, at once; the ingest port after the start-up wait.
    ASSERT_TRUE(log.waitForLine(takenErrorLine(loopbackEndpoint), 1s));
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
    const bool first = tap.relays(9013);
    if (!first) { LoopbackTap fresh(loopbackEndpoint); ADD_FAILURE() << "fresh tap: " << fresh.relays(9013) << " old again: " << tap.relays(9013); }

    // The retry that bound the freed endpoints tried the invalid ones as well, without a line.
    EXPECT_EQ(log.count(" bind error"), 4u);
    EXPECT_TRUE(canBind("tcp://*:4464"));
    EXPECT_TRUE(canBind("tcp://*:65535"));
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::sample::test
