/*
 * Builds a map from type id to display name out of a manifest's type lists, and falls back to the
 * id on lookup.
 */
#include "type_names.h"

namespace korvalith::tool {

namespace {

constexpr const char* kTypeListKeys[] = {"eventTypes", "objectTypes"};

} // namespace

TypeNames::TypeNames(const nlohmann::json& deviceAgentManifest)
{
    if (!deviceAgentManifest.is_object())
        return;
    for (const char* key: kTypeListKeys)
    {
        const auto list = deviceAgentManifest.find(key);
        if (list == deviceAgentManifest.end() || !list->is_array())
            continue;
        for (const auto& type: *list)
        {
            // The object test must come first, because value() throws on anything else.
            if (type.is_object() && type.value("id", nlohmann::json()).is_string()
                && type.value("name", nlohmann::json()).is_string())
            {
                // An id present in both lists ends up with its "objectTypes" name, as that list is
                // read last.
                m_names[type["id"].get<std::string>()] = type["name"].get<std::string>();
            }
        }
    }
}

std::string TypeNames::nameOf(const std::string& typeId) const
{
    const auto found = m_names.find(typeId);
    return found == m_names.end() ? typeId : found->second;
}

} // namespace korvalith::tool
