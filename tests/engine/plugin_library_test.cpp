/*
 * Loads the plugin's shared library at run time and goes the way a host does: it looks up each
 * exported function by name, calls it, and follows the returned interfaces to the manifest. Two
 * sets of helpers with the same names, one per platform, keep the test body free of conditions.
 * The library handle is declared first in the test, so it is destroyed last, after the pointers
 * into the library's code.
 */
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <nx/sdk/analytics/i_plugin.h>
#include <nx/sdk/entry_points.h>
#include <nx/sdk/i_lib_context.h>
#include <nx/sdk/ptr.h>

namespace korvalith::test {
namespace {

using nx::sdk::toPtr;

#ifdef _WIN32

// A unique_ptr calls its deleter only for a handle that is not null, so a failed load closes
// nothing.
struct LibraryCloser
{
    void operator()(HMODULE library) const { FreeLibrary(library); }
};
using Library = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryCloser>;

Library load(const char* path) { return Library(LoadLibraryA(path)); }
std::string loadError() { return "LoadLibrary failed: " + std::to_string(GetLastError()); }

template<typename Function>
Function entryPoint(HMODULE library, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

#else

struct LibraryCloser
{
    void operator()(void* library) const { dlclose(library); }
};
using Library = std::unique_ptr<void, LibraryCloser>;

// RTLD_NOW makes an unresolved symbol fail here and not at some first call in the middle of the
// test.
Library load(const char* path) { return Library(dlopen(path, RTLD_NOW | RTLD_LOCAL)); }
// dlerror() gives null when no error is pending, and no string can be made from null, so call this
// only after a failed load.
std::string loadError() { return dlerror(); }

template<typename Function>
Function entryPoint(void* library, const char* name)
{
    return reinterpret_cast<Function>(dlsym(library, name));
}

#endif

// The library as the server sees it: only its exported functions and the interfaces they hand out.
TEST(PluginLibrary, EntryPointsWorkThroughTheLoadedLibrary)
{
    const Library library = load(KORVALITH_PLUGIN_PATH);
    ASSERT_TRUE(library) << loadError();

    const auto sdkVersion = entryPoint<nx::sdk::NxSdkVersionFunc>(library.get(), nx::sdk::kNxSdkVersionFuncName);
    ASSERT_TRUE(sdkVersion);
    EXPECT_STREQ(sdkVersion(), "4.1.0 R9");

    const auto libContext = entryPoint<nx::sdk::NxLibContextFunc>(library.get(), nx::sdk::kNxLibContextFuncName);
    ASSERT_TRUE(libContext);
    ASSERT_TRUE(libContext());
    // Compares addresses: repeated calls must hand out the same context object.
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
} // namespace korvalith::test
