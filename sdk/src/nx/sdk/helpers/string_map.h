#pragma once

#include <map>
#include <string>
#include <vector>

#include <nx/sdk/i_string_map.h>
#include <nx/sdk/ptr.h>

#include "ref_countable.h"

namespace nx::sdk {

/** Keys in the order they were first set; setting a held key replaces its value. */
class StringMap final: public RefCountable<IStringMap>
{
public:
    StringMap() = default;
    explicit StringMap(const std::map<std::string, std::string>& items);

    IRefCountable* queryInterface(const char* id) override
    {
        return queryInterfaceOf<IStringMap, IRefCountable>(this, id);
    }

    void setItem(const std::string& key, const std::string& value);
    void clear() { m_items.clear(); }

    int count() const override { return (int) m_items.size(); }
    const char* key(int index) const override;
    const char* value(int index) const override;
    const char* value(const char* key) const override;

private:
    std::vector<std::pair<std::string, std::string>> m_items;
};

/** A copy of any string map, as a standard map. */
std::map<std::string, std::string> toStdMap(const IStringMap* map);

} // namespace nx::sdk
