#pragma once

#include <string>
#include <vector>

#include <nx/sdk/i_ref_countable.h>

namespace korvalith::test {

/**
 * The ids, among those the server may ask about, that the object answers. Each answer must come
 * with a reference of its own, which is given back here.
 */
inline std::vector<std::string> answeredInterfaceIds(nx::sdk::IRefCountable& object)
{
    static const char* const kAskedIds[] = {
        "nx::sdk::IRefCountable",
        "nx::sdk::IPlugin",
        "nx::sdk::analytics::IPlugin",
        "nx::sdk::analytics::IEngine",
        "nx::sdk::analytics::IDeviceAgent",
        "nx::sdk::analytics::IConsumingDeviceAgent",
        "nx::sdk::IDeviceInfo",
        "nx::sdk::analytics::IMetadataPacket",
    };
    std::vector<std::string> answered;
    for (const char* id: kAskedIds)
    {
        if (nx::sdk::IRefCountable* found = object.queryInterface(id))
        {
            answered.push_back(id);
            found->releaseRef();
        }
    }
    return answered;
}

} // namespace korvalith::test
