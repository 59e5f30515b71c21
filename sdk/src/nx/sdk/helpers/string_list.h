/*
 * Offers a vector of strings through the counted IStringList.
 */
#pragma once

#include <string>
#include <vector>

#include <nx/sdk/i_string_list.h>

#include "ref_countable.h"

namespace nx::sdk {

class StringList final: public RefCountable<IStringList>
{
public:
    StringList() = default;
    explicit StringList(std::vector<std::string> items): m_items(std::move(items)) {}

    IRefCountable* queryInterface(const char* id) override
    {
        return queryInterfaceOf<IStringList, IRefCountable>(this, id);
    }

    // May move the stored strings, so a pointer obtained from at() earlier must not be used
    // afterwards.
    void addItem(std::string item) { m_items.push_back(std::move(item)); }

    int count() const override { return (int) m_items.size(); }

    const char* at(int index) const override
    {
        // An index equal to count() is already out of range: with 3 items, 0 to 2 are valid.
        return index >= 0 && index < count() ? m_items[index].c_str() : nullptr;
    }

private:
    std::vector<std::string> m_items;
};

} // namespace nx::sdk
