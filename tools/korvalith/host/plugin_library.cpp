#include "plugin_library.h"

#include <filesystem>
#include <utility>

#include <nx/sdk/i_plugin.h>

#include <tools/korvalith/common/executable_path.h>

#include "shared_library.h"

namespace korvalith::tool {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPluginModuleName = "korvalith_analytics_plugin";

/**
 * Where the plugin library lies relative to the directory of the tool, the first that exists
 * taken: beside it (Windows builds), in ../lib (Linux builds), or where `cmake --install` puts it.
 */
constexpr const char* kPluginDirectoriesFromToolDir[] = {".", "../lib", "../plugins/korvalith_analytics_plugin"};

} // namespace

PluginLibrary::PluginLibrary(std::string path): m_path(std::move(path))
{
    try
    {
        m_library = std::make_unique<const SharedLibrary>(m_path);
    }
    catch (const SharedLibraryError& error)
    {
        throw PluginLibraryError("cannot load the plugin library '" + m_path + "': " + error.what());
    }

    m_createNxPlugin = reinterpret_cast<nx::sdk::CreateNxPluginFunc>(
        m_library->symbol(nx::sdk::kCreateNxPluginFuncName));
    // m_library is already built here, so the throw still unloads the library.
    if (!m_createNxPlugin)
    {
        throw PluginLibraryError("the library '" + m_path + "' is no plugin: it does not export "
            + nx::sdk::kCreateNxPluginFuncName);
    }
}

nx::sdk::Ptr<nx::sdk::analytics::IPlugin> PluginLibrary::createAnalyticsPlugin() const
{
    // toPtr() takes over the reference that the factory returns; the query adds one of its own,
    // which remains when this first Ptr goes.
    const auto plugin = nx::sdk::toPtr(m_createNxPlugin());
    if (!plugin)
        throw std::runtime_error("createNxPlugin of '" + m_path + "' returned no plugin");
    auto analyticsPlugin = nx::sdk::queryInterfacePtr<nx::sdk::analytics::IPlugin>(plugin);
    if (!analyticsPlugin)
        throw std::runtime_error("the plugin of '" + m_path + "' is no analytics plugin");
    return analyticsPlugin;
}

// Defined here, where SharedLibrary is a complete type, as the unique_ptr needs to delete it.
PluginLibrary::~PluginLibrary() = default;

nx::sdk::NxSdkVersionFunc PluginLibrary::nxSdkVersion() const
{
    return reinterpret_cast<nx::sdk::NxSdkVersionFunc>(m_library->symbol(nx::sdk::kNxSdkVersionFuncName));
}

nx::sdk::NxLibContextFunc PluginLibrary::nxLibContext() const
{
    return reinterpret_cast<nx::sdk::NxLibContextFunc>(m_library->symbol(nx::sdk::kNxLibContextFuncName));
}

std::string defaultPluginLibraryPath()
{
    const fs::path toolDirectory = executablePath().parent_path();
    const std::string fileName = sharedLibraryFileName(kPluginModuleName);
    for (const char* directory: kPluginDirectoriesFromToolDir)
    {
        const fs::path path = (toolDirectory / directory / fileName).lexically_normal();
        // With the error_code, a path that cannot be examined counts as absent instead of
        // throwing.
        std::error_code error;
        if (fs::exists(path, error))
            return path.string();
    }
    // Nothing was found: the path beside the tool still gives a later load error a file to name.
    return (toolDirectory / fileName).lexically_normal().string();
}

} // namespace korvalith::tool
