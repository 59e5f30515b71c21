/*
 * Merges received settings into one map under a mutex; the readers return copies, so nothing they
 * give out refers to the map once the lock is released.
 */
#include "settings_store.h"

#include <nlohmann/json.hpp>

namespace nx::sdk {

std::string SettingsStore::merge(const IStringMap& settings)
{
    // Gathers only the keys of this call, for the log line.
    nlohmann::json received = nlohmann::json::object();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < settings.count(); ++i)
    {
        const char* key = settings.key(i);
        const char* value = settings.value(i);
        if (!key)
            continue;
        m_values[key] = value ? value : "";
        received[key] = m_values[key];
    }
    // Invalid UTF-8 is replaced; the default handler would throw here, after the values were
    // stored.
    return received.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string SettingsStore::value(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto item = m_values.find(key);
    return item == m_values.end() ? std::string() : item->second;
}

std::map<std::string, std::string> SettingsStore::values() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values;
}

} // namespace nx::sdk
