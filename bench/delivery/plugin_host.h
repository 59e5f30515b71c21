#pragma once

#include <string>

#include <nx/sdk/analytics/i_plugin.h>
#include <nx/sdk/ptr.h>

namespace korvalith::bench {

/**
 * The plugin library as the server loads it: opened by path, entered through its exported entry
 * point, driven only through the SDK interfaces. Everything obtained from it must be released
 * before the library is closed.
 */
class PluginLibrary
{
public:
    /** Throws std::runtime_error with the loader's text when the library cannot be opened. */
    explicit PluginLibrary(const std::string& path);
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;
    ~PluginLibrary();

    /** A new plugin object; throws std::runtime_error when the entry point gives none. */
    nx::sdk::Ptr<nx::sdk::analytics::IPlugin> createPlugin() const;

private:
    void* m_handle = nullptr;
};

} // namespace korvalith::bench
