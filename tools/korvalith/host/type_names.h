#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace korvalith::tool {

/**
 * The display names of the event and object types that a device agent declares in its manifest,
 * so that what it reports can be shown as a user sees it in the server.
 */
class TypeNames
{
public:
    TypeNames() = default;
    /**
     * Takes the "eventTypes" and "objectTypes" lists of the manifest; entries without a text id
     * or name are left out.
     */
    explicit TypeNames(const nlohmann::json& deviceAgentManifest);

    /** The declared name, or the id itself for a type the manifest does not declare. */
    std::string nameOf(const std::string& typeId) const;

    /** Every declared name by its type id. */
    const std::map<std::string, std::string>& all() const { return m_names; }

private:
    std::map<std::string, std::string> m_names;
};

} // namespace korvalith::tool
