#include "endpoints.h"

namespace nx::vms_server_plugins::analytics::sample {

namespace {

constexpr const char* kIngestEndpointStart = "tcp://*:";

} // namespace

std::string ingestEndpoint(std::int32_t port)
{
    return kIngestEndpointStart + std::to_string(port);
}

} // namespace nx::vms_server_plugins::analytics::sample
