/*
 * Holds text behind a counted IString; nothing alters it after construction, so the pointer from
 * str() stays the same for the object's life.
 */
#pragma once

#include <string>

#include <nx/sdk/i_string.h>

#include "ref_countable.h"

namespace nx::sdk {

class String final: public RefCountable<IString>
{
public:
    String() = default;
    explicit String(std::string text): m_text(std::move(text)) {}

    IRefCountable* queryInterface(const char* id) override
    {
        return queryInterfaceOf<IString, IRefCountable>(this, id);
    }

    const char* str() const override { return m_text.c_str(); }

private:
    std::string m_text;
};

} // namespace nx::sdk
