/*
 * Collects a plugin's answer to settings in two string maps that exist from construction on, so
 * values() and errors() do not return null here.
 */
#pragma once

#include <nx/sdk/i_settings_response.h>
#include <nx/sdk/ptr.h>

#include "ref_countable.h"
#include "string_map.h"

namespace nx::sdk {

class SettingsResponse final: public RefCountable<ISettingsResponse>
{
public:
    IRefCountable* queryInterface(const char* id) override
    {
        return queryInterfaceOf<ISettingsResponse, IRefCountable>(this, id);
    }

    void setValue(const std::string& key, const std::string& value) { m_values->setItem(key, value); }
    void setError(const std::string& key, const std::string& error) { m_errors->setItem(key, error); }

    // Adds a reference for the caller, who must release it; the map itself is shared, so a later
    // setValue() shows in it.
    IStringMap* values() const override { return shareToPtr(m_values.get()).releasePtr(); }
    IStringMap* errors() const override { return shareToPtr(m_errors.get()).releasePtr(); }

private:
    Ptr<StringMap> m_values = makePtr<StringMap>();
    Ptr<StringMap> m_errors = makePtr<StringMap>();
};

} // namespace nx::sdk
