/*
 * Builds the parts of one object from a JSON entry; the class and the box corners are both fetched
 * through inEntry(), so they treat a null on the way alike.
 */
#include "object_entry.h"

#include <string>

#include "type_tables.h"

namespace nx::vms_server_plugins::analytics::sample {

using nlohmann::json;
using nx::sdk::makePtr;
using nx::sdk::Ptr;
using namespace nx::sdk::analytics;

const json& inEntry(const json& entry, const MessagePath& path)
{
    return MessageReader::valueAt(entry, path, NullOnTheWay::isAbsent);
}

Ptr<ObjectMetadata> objectOfClass(const json& entry, const MessagePath& classPath)
{
    auto item = makePtr<ObjectMetadata>();
    // A class without a row in the table still gives an object, of the fallback type.
    item->setTypeId(std::string(classToObjectTypeId(MessageReader::readString(inEntry(entry, classPath)))));
    return item;
}

Rect entryBox(const json& entry, const BoxPaths& paths)
{
    const float left = MessageReader::readFloat(inEntry(entry, paths.left));
    const float top = MessageReader::readFloat(inEntry(entry, paths.top));
    const float right = MessageReader::readFloat(inEntry(entry, paths.right));
    const float bottom = MessageReader::readFloat(inEntry(entry, paths.bottom));
    // Rect takes a corner and a size: left 0.2 and right 0.5 give width 0.3. Nothing is clamped
    // here, so swapped corners give a negative size.
    return Rect{left, top, right - left, bottom - top};
}

} // namespace nx::vms_server_plugins::analytics::sample
