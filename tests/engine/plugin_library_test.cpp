#include <dlfcn.h>

#include <cstring>
#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <nx/sdk/analytics/i_plugin.h>
#include <nx/sdk/entry_points.h>
#include <nx/sdk/i_lib_context.h>
#include <nx/sdk/ptr.h>

namespace nx::vms_server_plugins::analytics::sample::test {
namespace {

using nx::sdk::toPtr;

struct LibraryCloser
{
    void operator()(void* library) const { dlclose(library); }
};

template<typename Function>
Function entryPoint(void* library, const char* name)
{
    return reinterpret_cast<Function>(dlsym(library, name));
}

// The library as the server sees it: only its exported functions and the interfaces they hand out.
TEST(PluginLibrary, EntryPointsWorkThroughTheLoadedLibrary)
{
    const std::unique_ptr<void, LibraryCloser> library(dlopen(KORVALITH_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL));
    ASSERT_TRUE(library) << dlerror();

    const auto sdkVersion = entryPoint<nx::sdk::NxSdkVersionFunc>(library.get(), nx::sdk::kNxSdkVersionFuncName);
    ASSERT_TRUE(sdkVersion);
    EXPECT_STREQ(sdkVersion(), "4.1.0 R9");

    const auto libContext = entryPoint<nx::sdk::NxLibContextFunc>(library.get(), nx::sdk::kNxLibContextFuncName);
    ASSERT_TRUE(libContext);
    ASSERT_TRUE(libContext());
    EXPECT_EQ(libContext(), libContext());
    EXPECT_STREQ(libContext()->name(), "unnamed_lib_context");

    const auto createPlugin = entryPoint<nx::sdk::CreateNxPluginFunc>(library.get(), nx::sdk::kCreateNxPluginFuncName);
    ASSERT_TRUE(createPlugin);
    const auto plugin = toPtr(createPlugin());
    ASSERT_TRUE(plugin);
    const auto analyticsPlugin = nx::sdk::queryInterfacePtr<nx::sdk::analytics::IPlugin>(plugin);
    ASSERT_TRUE(analyticsPlugin);

    const auto manifest = analyticsPlugin->manifest();
    ASSERT_TRUE(manifest.isOk());
    const auto text = toPtr(manifest.value());
    EXPECT_EQ(nlohmann::json::parse(text->str()).at("id"), "korvalith.plugin");
}

} // namespace
} // namespace nx::vms_server_plugins::analytics::sample::test
