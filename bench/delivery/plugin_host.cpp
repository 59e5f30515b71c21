/*
 * Opens the plugin library with the dynamic loader and obtains plugin objects through its exported
 * C entry point, closing the handle on destruction.
 */
#include "plugin_host.h"

#include <stdexcept>

#include <dlfcn.h>

#include <nx/sdk/entry_points.h>

namespace korvalith::bench {

PluginLibrary::PluginLibrary(const std::string& path):
    m_handle(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
{
    // Throwing here keeps the destructor from running, so dlclose never gets a null handle.
    if (!m_handle)
        throw std::runtime_error("cannot load " + path + ": " + ::dlerror());
}

PluginLibrary::~PluginLibrary()
{
    ::dlclose(m_handle);
}

nx::sdk::Ptr<nx::sdk::analytics::IPlugin> PluginLibrary::createPlugin() const
{
    const auto createNxPlugin = reinterpret_cast<nx::sdk::CreateNxPluginFunc>(
        ::dlsym(m_handle, nx::sdk::kCreateNxPluginFuncName));
    if (!createNxPlugin)
        throw std::runtime_error(std::string("no entry point ") + nx::sdk::kCreateNxPluginFuncName);
    // toPtr takes over the reference that the entry point returns, so it is released even when the
    // interface query fails.
    const auto plugin = nx::sdk::toPtr(createNxPlugin());
    auto analyticsPlugin = nx::sdk::queryInterfacePtr<nx::sdk::analytics::IPlugin>(plugin);
    if (!analyticsPlugin)
        throw std::runtime_error("the entry point gave no analytics plugin");
    return analyticsPlugin;
}

} // namespace korvalith::bench
