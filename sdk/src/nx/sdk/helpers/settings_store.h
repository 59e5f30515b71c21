#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

#include <nx/sdk/i_string_map.h>

namespace nx::sdk {

/**
 * The settings that the server has sent to an engine or a device agent, merged: a key that a later
 * map lacks keeps its value. Safe to use from several threads.
 *
 * The values of the keys named secret (a key, a password) are kept as they came but never shown:
 * the line for the log gives a non-empty one as "********", so that an empty one (a feature off)
 * still shows as such.
 */
class SettingsStore
{
public:
    /** Merges the map in; returns the merged settings as one line of text for the log. */
    std::string merge(const IStringMap& settings);

    /** The keys whose values the log line masks, from now on. */
    void setSecretKeys(std::set<std::string> keys);

    /** The stored text, empty for a key never received. */
    std::string value(const std::string& key) const;

    std::map<std::string, std::string> values() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_values;
    std::set<std::string> m_secretKeys;
};

} // namespace nx::sdk
