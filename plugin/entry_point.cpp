// The three functions that the server looks up in the library; nothing else is exported.

#include <type_traits>

#include <nx/sdk/entry_points.h>
#include <nx/sdk/export.h>
#include <nx/sdk/lib_context.h>
#include <nx/sdk/ptr.h>

#include "plugin.h"

extern "C" {

NX_PLUGIN_API nx::sdk::IPlugin* createNxPlugin()
{
    // Nothing may unwind into the server: without memory for a plugin it gets none.
    try
    {
        return nx::sdk::makePtr<nx::vms_server_plugins::analytics::sample::Plugin>().releasePtr();
    }
    catch (...)
    {
        return nullptr;
    }
}

NX_PLUGIN_API nx::sdk::ILibContext* nxLibContext()
{
    return &nx::sdk::libContext();
}

NX_PLUGIN_API const char* nxSdkVersion()
{
    return nx::sdk::kSdkVersion;
}

} // extern "C"

// The exported functions must keep the types the server calls them with.
static_assert(std::is_same_v<decltype(&createNxPlugin), nx::sdk::CreateNxPluginFunc>);
static_assert(std::is_same_v<decltype(&nxLibContext), nx::sdk::NxLibContextFunc>);
static_assert(std::is_same_v<decltype(&nxSdkVersion), nx::sdk::NxSdkVersionFunc>);
