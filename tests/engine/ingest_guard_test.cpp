// Who may feed the cameras, and what a peer of the ingest port may hold: engines whose relays
// run on free ports, their peers on addresses of the loopback network (127.0.0.0/8).

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zmq.hpp>

#include <engine/engine.h>
#include <nx/sdk/helpers/string_map.h>
#include <nx/sdk/ptr.h>
#include <protocol/setting_keys.h>

#include <tests/support/process_probes/free_ports.h>

#include "engine_events.h"
#include "loopback_tap.h"
#include "raw_ingest_peer.h"
#include "test_log.h"

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;
using namespace std::chrono_literals;
using nx::sdk::makePtr;
using nx::sdk::Ptr;
using Clock = std::chrono::steady_clock;
using Settings = std::map<std::string, std::string>;

// An upper bound only: a wait returns as soon as its probe gets through, so the length costs time
// just in a failing run.
constexpr auto kServedTimeout = 10s;
// An event's text is level, caption and description joined by bars, so the bars on both sides pin
// the whole caption.
constexpr const char* kRefusedCaption = "|Ingest connections refused|";

struct KeyPair
{
    std::string publicKey;
    std::string secretKey;
};

KeyPair newKeyPair()
{
    // A CURVE key is 32 bytes, written in Z85 as 40 characters; the last byte is for the
    // terminating zero.
    char publicKey[41] = {};
    char secretKey[41] = {};
    EXPECT_EQ(zmq_curve_keypair(publicKey, secretKey), 0);
    return {publicKey, secretKey};
}

/** An appliance's socket from the source address; XPUB, to see the relay's subscription. */
class Appliance
{
public:
    /** Plain, or with CURVE when given the client's keys and the server's public key. */
    Appliance(const std::string& source, int ingestPort, const KeyPair* client = nullptr,
        const std::string& serverKey = {})
    {
        // Without this, destroying the context could block on messages still queued for a peer
        // that refuses the connection.
        socket.set(zmq::sockopt::linger, 0);
        if (client)
        {
            // The server key makes this socket a CURVE client. All three keys must be set before
            // connect, because libzmq applies them only to connections made later.
            socket.set(zmq::sockopt::curve_serverkey, serverKey);
            socket.set(zmq::sockopt::curve_publickey, client->publicKey);
            socket.set(zmq::sockopt::curve_secretkey, client->secretKey);
        }
        socket.connect("tcp://" + source + ":0;127.0.0.1:" + std::to_string(ingestPort));
    }

    /** Whether the relay has subscribed within the timeout. */
    bool subscribed(std::chrono::milliseconds timeout)
    {
        zmq::pollitem_t item{socket.handle(), 0, ZMQ_POLLIN, 0};
        zmq::message_t frame;
        // An XPUB socket receives a subscription as a frame whose first byte is 1, and a cancel as
        // one that starts with 0. A peer that was refused gets no frame, so the poll runs out and
        // the result is false.
        return zmq::poll(&item, 1, timeout) > 0 && socket.recv(frame, zmq::recv_flags::dontwait)
            && frame.size() > 0 && *frame.data<unsigned char>() == 1;
    }

    // Declared before the socket, so that it is destroyed after it; a context waits at its end for
    // its sockets to close.
    zmq::context_t context;
    zmq::socket_t socket{context, zmq::socket_type::xpub};
};

/** An engine whose relay runs, at a loopback endpoint and an ingest port of its own, and what it tells. */
class RunningEngine
{
public:
    explicit RunningEngine(const std::map<std::string, std::string>& settings, IngestBounds bounds = {})
    {
        // The start delay of 1 s leaves time for the settings delivered below to arrive before the
        // relay first binds its ingest port.
        engine = makePtr<Engine>(RelayOptions{1s, loopbackEndpoint, bounds});
        engine->setHandler(events.get());
        deliver(settings);
    }

    /** The settings with the port; the response's errors by key. */
    std::map<std::string, std::string> deliver(std::map<std::string, std::string> settings)
    {
        // Added to each delivery, so a test that passes one setting still names this engine's port
        // and not the default one.
        settings[kServicePortSetting] = std::to_string(ingestPort);
        const auto map = makePtr<nx::sdk::StringMap>(settings);
        const auto result = engine->setSettings(map.get());
        EXPECT_TRUE(result.isOk());
        // Takes over the reference that the result carries, which would leak otherwise. A response
        // may be absent, and then no errors are reported.
        const auto response = nx::sdk::toPtr(result.value());
        std::map<std::string, std::string> errors;
        if (!response)
            return errors;
        const auto errorMap = nx::sdk::toPtr(response->errors());
        for (int i = 0; errorMap && i < errorMap->count(); ++i)
            errors[errorMap->key(i)] = errorMap->value(i);
        return errors;
    }

    // The order of these members matters: both endpoints are chosen before the tap connects, and
    // the engine, declared last, is destroyed first, while the events it reports to still exist.
    const int ingestPort = freeTcpPort();
    const std::string loopbackEndpoint = freeLoopbackEndpoint();
    LoopbackTap tap{loopbackEndpoint};
    const Ptr<EngineEvents> events = makePtr<EngineEvents>();
    Ptr<Engine> engine;
};

TEST(IngestGuard, APeerOutsideAllowedAppliancesGetsNothingWhileAListedOneIsServed)
{
    TestLog log;
    for (const std::string allowed: {"127.0.0.1", "127.0.0.0/31", "10.0.0.0/8, 127.0.0.1 fd00::/8"})
    {
        SCOPED_TRACE(allowed);
        RunningEngine running(Settings{{kAllowedAppliancesSetting, allowed}});
        Appliance outside("127.0.0.2", running.ingestPort);
        Appliance listed("127.0.0.1", running.ingestPort);

        EXPECT_TRUE(running.tap.relaysFrom(listed.socket, kServedTimeout));
        const auto refused = running.events->waitForEvent(kRefusedCaption, kServedTimeout);
        ASSERT_TRUE(refused);
        EXPECT_NE(refused->find("1 from an address that AllowedAppliances does not list. Most came from 127.0.0.2 (1)."),
            std::string::npos) << *refused;
        // A short wait is enough here, because the event above shows that the relay has already
        // turned this address away.
        EXPECT_FALSE(outside.subscribed(100ms));
    }
    // One line from each of the three engines; the log is declared outside the loop and so gathers
    // them all.
    EXPECT_EQ(log.count(" ingest connections refused: 1 connection to the ingest port was refused: 1 from an address"), 3u);
}

TEST(IngestGuard, ABadValueIsRefusedAsAWholeAndTheListInForceStays)
{
    TestLog log;
    RunningEngine running(Settings{{kAllowedAppliancesSetting, "127.0.0.2"}});
    const auto errors = running.deliver({{kAllowedAppliancesSetting, "127.0.0.1, 127.0.0.300"}});

    const auto refusal = running.events->waitForEvent("|Engine setting refused|", 1s);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(*refusal, "2|Engine setting refused|The engine setting AllowedAppliances was not changed: "
        "\"127.0.0.300\" is neither an IPv4 or IPv6 address nor a CIDR block. The engine keeps the value it had.");
    EXPECT_EQ(log.count("settingsReceived refused AllowedAppliances: \"127.0.0.300\""), 1u);
    ASSERT_EQ(errors.count(kAllowedAppliancesSetting), 1u);
    // The response to the server carries the same sentence as the event, so level and caption put
    // before it must give the event's full text.
    EXPECT_EQ("2|Engine setting refused|" + errors.at(kAllowedAppliancesSetting), *refusal);

    Appliance kept("127.0.0.2", running.ingestPort);
    EXPECT_TRUE(running.tap.relaysFrom(kept.socket, kServedTimeout));
    Appliance notListed("127.0.0.1", running.ingestPort);
    // The kept appliance was served just before, so silence here means a refusal and not a relay
    // that is still starting.
    EXPECT_FALSE(running.tap.relaysFrom(notListed.socket, 1s));

    // The same text again is the same refusal: told once.
    running.deliver({{kAllowedAppliancesSetting, "127.0.0.1, 127.0.0.300"}});
    EXPECT_EQ(log.count("settingsReceived refused AllowedAppliances"), 1u);
}

TEST(IngestGuard, WithCurveOnlyAListedKeyIsServedAndTheSecretIsNeverLogged)
{
    const KeyPair server = newKeyPair();
    const KeyPair listed = newKeyPair();
    const KeyPair unlisted = newKeyPair();
    TestLog log;
    RunningEngine running(Settings{{kCurveSecretKeySetting, server.secretKey}, {kAllowedApplianceKeysSetting, listed.publicKey}});

    Appliance plain("127.0.0.3", running.ingestPort);
    // This client knows the right server key, so only its own unlisted key can keep it out.
    Appliance wrongKey("127.0.0.4", running.ingestPort, &unlisted, server.publicKey);
    Appliance served("127.0.0.5", running.ingestPort, &listed, server.publicKey);
    // Waiting for the listed appliance first shows that the port is bound and CURVE works before
    // the two others are expected to get nothing.
    EXPECT_TRUE(running.tap.relaysFrom(served.socket, kServedTimeout));
    EXPECT_FALSE(plain.subscribed(500ms));
    EXPECT_FALSE(wrongKey.subscribed(100ms));

    EXPECT_EQ(log.count("CURVE on, the engine's public key: " + server.publicKey), 1u);
    // The settings are logged with the secret masked, and the next check makes sure that the real
    // text stands in no line.
    EXPECT_EQ(log.count("\"CurveSecretKey\":\"********\""), 1u);
    EXPECT_EQ(log.count(server.secretKey), 0u);
    const auto refused = running.events->waitForEvent(kRefusedCaption, kServedTimeout);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find(" without CURVE, or with a wrong or unlisted key"), std::string::npos) << *refused;
    for (const std::string& event: running.events->events())
        EXPECT_EQ(event.find(server.secretKey), std::string::npos);

    // Off again: a plain appliance is served, after the port is bound anew.
    running.deliver({{kCurveSecretKeySetting, ""}});
    EXPECT_TRUE(log.waitForLineEndingWith(" ingest access changed: the ingest port is bound again, its appliances reconnect", 3s));
    EXPECT_TRUE(running.tap.relays(running.ingestPort, kServedTimeout));
}

TEST(IngestGuard, SilentPeersAreClosedAndPeersBeyondTheBoundOfOneAddressAtOnce)
{
    IngestBounds bounds;
    // Short bounds let the silent peers run into their limits within seconds.
    bounds.handshakeInterval = 1s;
    bounds.heartbeatInterval = 200ms;
    bounds.heartbeatTimeout = 1s;
    RunningEngine running(Settings{}, bounds);
    // Shows that the port is bound before the raw peers connect, since each is expected to be
    // connected right away.
    ASSERT_TRUE(running.tap.relays(running.ingestPort, kServedTimeout));

    // 40 that finish their handshake and then send nothing, heartbeat replies included, from 5
    // addresses; one that connects and never greets; 20 more from one address.
    std::vector<RawIngestPeer> silent;
    for (int i = 0; i < 40; ++i)
    {
        silent.emplace_back("127.0.1." + std::to_string(1 + i % 5), running.ingestPort);
        ASSERT_TRUE(silent.back().connected());
        ASSERT_TRUE(silent.back().sendNullHandshake());
    }
    // An address of its own keeps this peer out of the count for the crowd.
    RawIngestPeer mute("127.0.2.1", running.ingestPort);
    std::vector<RawIngestPeer> crowd;
    for (int i = 0; i < 20; ++i)
        crowd.emplace_back("127.0.3.1", running.ingestPort);

    // The 4 beyond 16 go at once; the 16 stay until their handshake time is over.
    const auto start = Clock::now();
    std::vector<bool> closed(crowd.size(), false);
    int closedAtOnce = 0;
    // The 500 ms stay below the handshake interval of 1 s, so a close seen here comes from the
    // bound per address and not from the timeout.
    while (closedAtOnce < 4 && Clock::now() < start + 500ms)
    {
        for (std::size_t i = 0; i < crowd.size(); ++i)
        {
            // Marks the peer and counts it in one step; the comparison is true after the
            // increment.
            if (!closed[i] && crowd[i].waitForClose(Clock::now() + 1ms))
                closed[i] = ++closedAtOnce > 0;
        }
    }
    // One more pass over the peers still open: a fifth close would raise the count to 5 and fail
    // the check for exactly 4.
    for (std::size_t i = 0; i < crowd.size(); ++i)
        closedAtOnce += !closed[i] && crowd[i].waitForClose(Clock::now() + 1ms) ? 1 : 0;
    EXPECT_EQ(closedAtOnce, 4);

    // The deadline is one fixed moment shared by all peers, so these waits do not add up. The real
    // limit is the 10 s checked below.
    for (auto& peer: silent)
        EXPECT_TRUE(peer.waitForClose(start + 60s));
    EXPECT_TRUE(mute.waitForClose(start + 60s));
    EXPECT_LT(Clock::now() - start, 10s);

    const auto refused = running.events->waitForEvent(kRefusedCaption, 1s);
    ASSERT_TRUE(refused);
    // The event counts 1 although four were closed, as it is told at the first refusal.
    EXPECT_NE(refused->find("1 beyond 16 at a time from one address. Most came from 127.0.3.1 (1)."), std::string::npos)
        << *refused;
}

} // namespace
} // namespace korvalith::test
