#include "device_agent_manifest.h"

#include <string>

#include <translation/event_types.h>
#include <translation/object_types.h>

namespace nx::vms_server_plugins::analytics::sample {

namespace {

// Ordered, so that the text lists the members as written here: "id" before "name".
using Json = nlohmann::ordered_json;

template<typename Types>
Json typeList(const Types& types)
{
    Json list = Json::array();
    for (const auto& type: types)
        list.push_back({{"id", std::string(type.id)}, {"name", std::string(type.name)}});
    return list;
}

} // namespace

Json deviceAgentManifest()
{
    return {
        {"eventTypes", typeList(kEventTypes)},
        {"objectTypes", typeList(kObjectTypes)},
    };
}

} // namespace nx::vms_server_plugins::analytics::sample
