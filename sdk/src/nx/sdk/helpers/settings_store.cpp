#include "settings_store.h"

#include <utility>

#include <nlohmann/json.hpp>

namespace nx::sdk {

namespace {

constexpr const char* kMaskedValue = "********";

} // namespace

std::string SettingsStore::merge(const IStringMap& settings)
{
    nlohmann::json received = nlohmann::json::object();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < settings.count(); ++i)
    {
        const char* key = settings.key(i);
        const char* value = settings.value(i);
        if (!key)
            continue;
        m_values[key] = value ? value : "";
        const std::string& stored = m_values[key];
        received[key] = (m_secretKeys.count(key) != 0 && !stored.empty()) ? kMaskedValue : stored;
    }
    return received.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void SettingsStore::setSecretKeys(std::set<std::string> keys)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_secretKeys = std::move(keys);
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
