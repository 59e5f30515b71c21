#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "stlcache.h"

namespace nx::vms_server_plugins::analytics::sample {

/**
 * Per camera: the caption of the latest event that named each recent appliance track, so that
 * the boxes of later meta messages of that track carry it.
 */
class TrackCache: public stlcache::bounded_cache<std::int32_t, std::string, stlcache::policy_lru>
{
public:
    static constexpr std::size_t kCapacity = 16;

    explicit TrackCache(std::size_t capacity = kCapacity): bounded_cache(capacity) {}
};

} // namespace nx::vms_server_plugins::analytics::sample
