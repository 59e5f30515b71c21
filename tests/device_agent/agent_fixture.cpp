/*
 * Builds the agent under test and hands it settings and frames through the SDK calls, releasing
 * each reference that comes back.
 */
#include "agent_fixture.h"

#include <gtest/gtest.h>

#include <nx/sdk/analytics/helpers/compressed_video_packet.h>
#include <nx/sdk/helpers/device_info.h>
#include <nx/sdk/helpers/string_map.h>

namespace korvalith::test {

using namespace nx::sdk;

Ptr<DeviceAgent> makeAgent(const std::string& deviceId, std::shared_ptr<RelayLink> link,
    nx::vms_server_plugins::analytics::sample::Environment& environment)
{
    // The temporary Ptr keeps the device info alive until the constructor has returned; the agent
    // gets only a borrowed pointer.
    return makePtr<DeviceAgent>(makePtr<DeviceInfo>(deviceId).get(), std::move(link), environment);
}

void deliverSettings(DeviceAgent& agent, const std::map<std::string, std::string>& settings)
{
    const auto result = agent.setSettings(makePtr<StringMap>(settings).get());
    ASSERT_TRUE(result.isOk());
    // The result carries a reference that the receiver owns; without toPtr the response would
    // leak.
    const auto response = toPtr(result.value());
    ASSERT_TRUE(response);
    EXPECT_EQ(toPtr(response->values())->count(), 0);
    EXPECT_EQ(toPtr(response->errors())->count(), 0);
}

void deliverFrame(DeviceAgent& agent, std::int64_t timestampUs)
{
    ASSERT_TRUE(agent.pushDataPacket(
        makePtr<nx::sdk::analytics::CompressedVideoPacket>(timestampUs).get()).isOk());
}

} // namespace korvalith::test
