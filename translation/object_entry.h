#pragma once

#include <nlohmann/json.hpp>

#include <nx/sdk/analytics/helpers/object_metadata.h>
#include <nx/sdk/ptr.h>

#include "message_values.h"

namespace nx::vms_server_plugins::analytics::sample {

// The pieces that both object translations build an object of one entry from: an entry of an
// event's object list or of a meta message's annotations. Each translation calls them in its own
// order, since the first value of the wrong kind names the failure.

/** Where the corners of an entry's box lie, relative to the entry. */
struct BoxPaths
{
    const MessagePath& left;
    const MessagePath& top;
    const MessagePath& right;
    const MessagePath& bottom;
};

/** The value at `path` below one entry, null when absent (also through a null on the way). */
const nlohmann::json& inEntry(const nlohmann::json& entry, const MessagePath& path);

/** A new object whose type is that of the entry's class at `classPath`. */
nx::sdk::Ptr<nx::sdk::analytics::ObjectMetadata> objectOfClass(
    const nlohmann::json& entry, const MessagePath& classPath);

/** The entry's box, from its left, top, right and bottom, read in that order. */
nx::sdk::analytics::Rect entryBox(const nlohmann::json& entry, const BoxPaths& paths);

} // namespace nx::vms_server_plugins::analytics::sample
