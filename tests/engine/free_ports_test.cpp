// The free ports of the test support, on which the tests that run beside others start engines.

#include <set>
#include <string>

#include <gtest/gtest.h>

#include <protocol/endpoints.h>
#include <tests/support/process_probes/free_ports.h>

#include "port_holder.h"

namespace korvalith::test {
namespace {

using nx::vms_server_plugins::analytics::sample::ingestEndpoint;
using nx::vms_server_plugins::analytics::sample::portOf;

TEST(FreePorts, NoPortIsGivenTwiceInOneProcessAndEachCanBeBound)
{
    // The system picks among a few thousand ports at random: without a record of the ports given,
    // 300 picks would meet several times.
    std::set<int> given;
    for (int i = 0; i < 150; ++i)
    {
        const int port = freeTcpPort();
        const std::string loopbackEndpoint = freeLoopbackEndpoint();
        EXPECT_GT(port, 0);
        EXPECT_EQ(loopbackEndpoint.rfind("tcp://127.0.0.1:", 0), 0u) << loopbackEndpoint;
        EXPECT_TRUE(given.insert(port).second) << port;
        EXPECT_TRUE(given.insert(portOf(loopbackEndpoint)).second) << loopbackEndpoint;
    }

    EXPECT_TRUE(canBind(ingestEndpoint(freeTcpPort())));
    EXPECT_TRUE(canBind(freeLoopbackEndpoint()));
}

} // namespace
} // namespace korvalith::test
