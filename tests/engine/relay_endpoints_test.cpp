#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include <engine/relay_endpoints.h>

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;
using Limits = std::numeric_limits<std::int32_t>;

TEST(RelayEndpoints, IngestEndpointKeepsThePortAsItStands)
{
    EXPECT_EQ(ingestEndpoint(9011), "tcp://*:9011");
    EXPECT_EQ(ingestEndpoint(0), "tcp://*:0");
    EXPECT_EQ(ingestEndpoint(-1), "tcp://*:-1");
}

// The limit is 65535, the largest 16-bit value: cut to 16 bits, 65536 would turn into 0 and 70000
// into 4464.
TEST(RelayEndpoints, OnlyPortsOfSixteenBitsAreBindable)
{
    const struct
    {
        std::int32_t port;
        bool bindable;
    } cases[] = {
        {0, true},
        {1, true},
        {788, true},
        {65535, true},
        {65536, false},
        {70000, false},
        {-1, false},
        {Limits::max(), false},
        {Limits::min(), false},
    };
    for (const auto& [port, bindable]: cases)
        EXPECT_EQ(hasBindablePort(ingestEndpoint(port)), bindable) << port;

    EXPECT_TRUE(hasBindablePort(kLoopbackEndpoint));
    // A star lets the system pick the port, but a missing number or trailing text is refused.
    EXPECT_TRUE(hasBindablePort("tcp://*:*"));
    EXPECT_FALSE(hasBindablePort("tcp://*:"));
    EXPECT_FALSE(hasBindablePort("tcp://*:9011x"));
}

TEST(RelayEndpoints, ThePortOfAnEndpointIsWhatFollowsItsLastColon)
{
    const struct
    {
        const char* endpoint;
        int port;
    } cases[] = {
        {"tcp://10.0.0.1:9011", 9011},
        {"tcp://0.0.0.0:0", 0},
        {"tcp://[::1]:5555", 5555},
        {"tcp://*:*", -1},
        {"tcp://*:", -1},
        {"inproc://relay", -1},
        {"no port", -1},
    };
    for (const auto& [endpoint, port]: cases)
        EXPECT_EQ(portOf(endpoint), port) << endpoint;
    EXPECT_EQ(portOf(kLoopbackEndpoint), 788);
    EXPECT_EQ(portOf(ingestEndpoint(9011)), 9011);
}

} // namespace
} // namespace korvalith::test
