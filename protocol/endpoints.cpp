/*
 * Builds the ingest endpoint's text from a port and reads the port back from an endpoint's text.
 */
#include "endpoints.h"

namespace nx::vms_server_plugins::analytics::sample {

namespace {

constexpr const char* kIngestEndpointStart = "tcp://*:";

} // namespace

std::string ingestEndpoint(std::int32_t port)
{
    return kIngestEndpointStart + std::to_string(port);
}

int portOf(const std::string& endpoint)
{
    const auto colon = endpoint.rfind(':');
    if (colon == std::string::npos)
        return -1;
    try
    {
        // stoi throws when no number follows the colon or it overflows int; both give -1.
        return std::stoi(endpoint.substr(colon + 1));
    }
    catch (...)
    {
        return -1;
    }
}

} // namespace nx::vms_server_plugins::analytics::sample
