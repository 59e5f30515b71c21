/*
 * Stores entries in a vector and searches it from the front, so lookup time grows with the number
 * of entries. Pointers given out lead into the stored strings; a later change of the map may
 * invalidate them.
 */
#include "string_map.h"

#include <algorithm>

namespace nx::sdk {

StringMap::StringMap(const std::map<std::string, std::string>& items)
{
    // The keys of a std::map are unique, so they are appended, in sorted order, without a search.
    for (const auto& [key, value]: items)
        m_items.emplace_back(key, value);
}

void StringMap::setItem(const std::string& key, const std::string& value)
{
    const auto item = std::find_if(m_items.begin(), m_items.end(),
        [&key](const auto& entry) { return entry.first == key; });
    if (item != m_items.end())
        item->second = value;
    else
        m_items.emplace_back(key, value);
}

const char* StringMap::key(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return m_items[index].first.c_str();
}

const char* StringMap::value(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return m_items[index].second.c_str();
}

const char* StringMap::value(const char* key) const
{
    if (!key)
        return nullptr;
    for (const auto& [itemKey, itemValue]: m_items)
    {
        if (itemKey == key)
            return itemValue.c_str();
    }
    return nullptr;
}

std::map<std::string, std::string> toStdMap(const IStringMap* map)
{
    std::map<std::string, std::string> result;
    if (!map)
        return result;
    for (int i = 0; i < map->count(); ++i)
    {
        const char* key = map->key(i);
        const char* value = map->value(i);
        // Null keys are skipped, a null value becomes empty text, and the last of equal keys wins.
        if (key)
            result[key] = value ? value : "";
    }
    return result;
}

} // namespace nx::sdk
