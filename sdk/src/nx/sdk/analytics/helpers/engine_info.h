/*
 * Holds an engine's id and name as strings set once at construction and hands them out through
 * IEngineInfo.
 */
#pragma once

#include <string>

#include <nx/sdk/analytics/i_engine_info.h>
#include <nx/sdk/helpers/ref_countable.h>

namespace nx::sdk::analytics {

class EngineInfo final: public RefCountable<IEngineInfo>
{
public:
    EngineInfo(std::string id, std::string name = {}): m_id(std::move(id)), m_name(std::move(name)) {}

    IRefCountable* queryInterface(const char* id) override
    {
        return queryInterfaceOf<IEngineInfo, IRefCountable>(this, id);
    }

    // Points into the object's own string, so a caller must hold a reference for as long as it
    // reads it.
    const char* id() const override { return m_id.c_str(); }
    const char* name() const override { return m_name.c_str(); }

private:
    std::string m_id;
    std::string m_name;
};

} // namespace nx::sdk::analytics
