#pragma once

#include <chrono>
#include <optional>

#include <tools/korvalith/appliance/appliance_publisher.h>
#include <tools/korvalith/appliance/endpoints.h>

namespace korvalith::test {

/**
 * One appliance of the tests, connected to an engine's ingest port on this machine. At the
 * high-water mark a send fails at once, so that what a test counts as sent is what ZeroMQ took;
 * closing drops what has not left.
 */
class TestAppliance: public tool::AppliancePublisher
{
public:
    explicit TestAppliance(int ingestPort, int sendHighWaterMark = 1000):
        tool::AppliancePublisher(tool::localIngestEndpoint(ingestPort),
            {tool::WhenFull::Refuse, std::chrono::milliseconds(0), sendHighWaterMark, std::nullopt})
    {
    }
};

} // namespace korvalith::test
