// What a hostile peer of the ingest port can take from the server's process: a flood of
// connections from one address under a low descriptor limit leaves the others served; a peer
// that AllowedAppliances does not list cannot make the process hold an endless message.

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <protocol/setting_keys.h>
#include <tests/support/process_probes/process_usage.h>

#include "appliance_messages.h"
#include "child_process.h"
#include "counting_handler.h"
#include "descriptor_exhaustion.h"
#include "log_records.h"
#include "plugin_session.h"
#include "raw_ingest_peer.h"
#include "scratch_work_dir.h"
#include "test_appliance.h"

namespace korvalith::test {
namespace {

using namespace std::chrono_literals;
using nx::vms_server_plugins::analytics::sample::kAllowedAppliancesSetting;

constexpr std::int64_t kMebibyte = 1024 * 1024;

/** Sends metaMessage()s to the camera until it has delivered one, or the time is up. */
bool delivers(TestAppliance& appliance, const CountingHandler& handler, int camera)
{
    for (const auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;)
    {
        if (handler.objects() > 0)
            return true;
        appliance.send(metaMessage(deviceIdOfCamera(camera), 1));
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

TEST(IngestBounds, AThousandConnectsFromOneAddressUnderALimitOf256DescriptorsLeaveTheOthersServed)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address checker's runtime needs descriptors of its own";
#endif
    ScratchWorkDir workDir("ingest_bounds_flood");
    const auto relayOptions = freeRelayOptions();
    DescriptorLimit limit(256);
    ASSERT_TRUE(limit.lowered());
    PluginSession session(relayOptions);
    const int ingestPort = session.waitForIngestPort();
    TestAppliance appliance(ingestPort);
    ASSERT_TRUE(appliance.waitForSubscriber(20s));

    ChildProcess flood({KORVALITH_CONNECT_FLOOD_PATH, "127.0.0.3", std::to_string(ingestPort), "1000"});
    const auto connected = flood.out().next(60s);
    ASSERT_TRUE(connected) << flood.errText();
    EXPECT_EQ(*connected, "connected 1000");

    // While the flood's connections are held: a camera added now gets its socket and delivers,
    // and the appliance at another address still feeds it.
    const auto handler = nx::sdk::makePtr<CountingHandler>();
    const auto agent = session.addAgent(deviceIdOfCamera(1), handler.get());
    pushVideoFrame(*agent, wallClockUs());
    EXPECT_TRUE(delivers(appliance, *handler, 1));
    TestAppliance late(ingestPort);
    EXPECT_TRUE(late.waitForSubscriber(10s));
    flood.closeInput();
    EXPECT_TRUE(flood.wait(10s));

    bool told = false;
    for (const std::string& record: readLogRecords(kLogFileName).records)
    {
        told = told || (record.find(" ingest connections refused: ") != std::string::npos
            && record.find("at a time from one address. Most came from 127.0.0.3") != std::string::npos);
    }
    EXPECT_TRUE(told);
}

TEST(IngestBounds, AnUnlistedPeersEndlessMessageCostsTheProcessNothing)
{
    ScratchWorkDir workDir("ingest_bounds_unlisted");
    PluginSession session(freeRelayOptions());
    deliverSettings(session.engine(), {{kAllowedAppliancesSetting, "127.0.0.1"}});
    const int ingestPort = session.waitForIngestPort();
    TestAppliance appliance(ingestPort);
    ASSERT_TRUE(appliance.waitForSubscriber(20s));
    const std::int64_t before = currentProcessResources().residentBytes;

    // 300 parts of 1 MiB, each with the MORE flag: a message that never ends, from 127.0.0.2.
    RawIngestPeer peer("127.0.0.2", ingestPort);
    ASSERT_TRUE(peer.connected());
    const std::string part(static_cast<std::size_t>(kMebibyte), 'x');
    bool sending = peer.sendNullHandshake();
    for (int i = 0; sending && i < 300; ++i)
        sending = peer.sendMoreFrameHeader(part.size()) && peer.send(part.data(), part.size());
    EXPECT_TRUE(peer.waitForClose(std::chrono::steady_clock::now() + 10s));

    const std::int64_t after = currentProcessResources().peakResidentBytes;
    EXPECT_LT(after - before, 24 * kMebibyte) << (after - before) / kMebibyte << " MiB more";
}

} // namespace
} // namespace korvalith::test
