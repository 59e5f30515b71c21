#pragma once

#include <map>
#include <mutex>
#include <string>

#include <nx/sdk/i_string_map.h>

namespace nx::sdk {

/**
 * The settings that the server has sent to an engine or a device agent, merged: a key that a later
 * map lacks keeps its value. Safe to use from several threads.
 */
class SettingsStore
{
public:
    /** Merges the map in; returns the merged settings as one line of text for the log. */
    std::string merge(const IStringMap& settings);

    /** The stored text, empty for a key never received. */
    std::string value(const std::string& key) const;

    std::map<std::string, std::string> values() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_values;
};

} // namespace nx::sdk
