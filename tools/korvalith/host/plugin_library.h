#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include <nx/sdk/analytics/i_plugin.h>
#include <nx/sdk/entry_points.h>
#include <nx/sdk/ptr.h>

namespace korvalith::tool {

class SharedLibrary;

/** A plugin library could not be loaded, or lacks an entry point the server needs. */
class PluginLibraryError: public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/**
 * One loaded plugin library, unloaded when the object goes. Every object that the library created
 * must be released before then: its code goes with it.
 */
class PluginLibrary
{
public:
    /** Throws PluginLibraryError when the library cannot be loaded or does not export createNxPlugin. */
    explicit PluginLibrary(std::string path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const std::string& path() const { return m_path; }

    nx::sdk::CreateNxPluginFunc createNxPlugin() const { return m_createNxPlugin; }

    /**
     * A new plugin object through createNxPlugin, as the server makes one. Throws
     * std::runtime_error when the library gives none, or one that is no analytics plugin.
     */
    nx::sdk::Ptr<nx::sdk::analytics::IPlugin> createAnalyticsPlugin() const;

    /** Null when the library does not export the function. */
    nx::sdk::NxSdkVersionFunc nxSdkVersion() const;
    nx::sdk::NxLibContextFunc nxLibContext() const;

private:
    std::string m_path;
    std::unique_ptr<const SharedLibrary> m_library;
    nx::sdk::CreateNxPluginFunc m_createNxPlugin = nullptr;
};

/**
 * The plugin library of the build or the installation this tool belongs to: found from the tool's
 * own executable, not from the working directory (build/bin/korvalith loads
 * build/lib/libkorvalith_analytics_plugin.so, build-windows/bin/korvalith.exe the DLL beside it,
 * an installed bin/korvalith the one in ../plugins/korvalith_analytics_plugin).
 */
std::string defaultPluginLibraryPath();

} // namespace korvalith::tool
