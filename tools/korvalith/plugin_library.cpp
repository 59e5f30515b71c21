/*
 * Loads the plugin library, checks that it exports the plugin entry point, and hands out its
 * exported functions. The platform differences sit in a few free functions with the same
 * signatures on both sides, so the class itself has no conditional code. The handle belongs to the
 * PluginLibrary, so its functions must not be called after it is destroyed.
 */
#include "plugin_library.h"

#include <filesystem>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace korvalith::tool {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32

// Where a build puts the library, relative to the directory of the executable; the first that
// exists is taken.
constexpr const char* kPluginLibraryFromToolDir[] = {
    "korvalith_analytics_plugin.dll", "../lib/korvalith_analytics_plugin.dll"};

std::string lastErrorText()
{
    // Read first, before another system call can overwrite it.
    const DWORD code = GetLastError();
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
    // FormatMessage allocated the text, so it is freed here, after the copy; a null pointer from a
    // failed call does no harm.
    LocalFree(text);
    // System messages end in a line break, which would split the tool's one-line report.
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r'))
        result.pop_back();
    return result;
}

void* openLibrary(const std::string& path, std::string* error)
{
    const HMODULE module = LoadLibraryA(path.c_str());
    if (!module)
        *error = lastErrorText();
    return reinterpret_cast<void*>(module);
}

void closeLibrary(void* handle)
{
    FreeLibrary(reinterpret_cast<HMODULE>(handle));
}

void* findSymbol(void* handle, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name));
}

fs::path executablePath()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;)
    {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        // A path that was cut fills the buffer completely, so only a smaller length proves that it
        // is whole; otherwise the next round tries twice the size.
        if (length < buffer.size())
            return fs::path(buffer.substr(0, length));
        buffer.resize(buffer.size() * 2);
    }
}

#else

constexpr const char* kPluginLibraryFromToolDir[] = {"../lib/libkorvalith_analytics_plugin.so"};

void* openLibrary(const std::string& path, std::string* error)
{
    // Local symbols, as the server loads plugins: ours must not bind to another library's.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        // May be null, which must not be assigned to a string.
        const char* text = dlerror();
        *error = text ? text : "unknown error";
    }
    return handle;
}

void closeLibrary(void* handle)
{
    dlclose(handle);
}

void* findSymbol(void* handle, const char* name)
{
    return dlsym(handle, name);
}

fs::path executablePath()
{
    std::error_code error;
    // Reports failure as an empty path, not as an exception.
    return fs::read_symlink("/proc/self/exe", error);
}

#endif

} // namespace

PluginLibrary::PluginLibrary(std::string path): m_path(std::move(path))
{
    std::string error;
    m_handle = openLibrary(m_path, &error);
    if (!m_handle)
        throw PluginLibraryError("cannot load the plugin library '" + m_path + "': " + error);

    m_createNxPlugin = reinterpret_cast<nx::sdk::CreateNxPluginFunc>(symbol(nx::sdk::kCreateNxPluginFuncName));
    if (!m_createNxPlugin)
    {
        // The destructor does not run for an object whose constructor throws, so the handle must
        // be closed here.
        closeLibrary(m_handle);
        throw PluginLibraryError("the library '" + m_path + "' is no plugin: it does not export "
            + nx::sdk::kCreateNxPluginFuncName);
    }
}

PluginLibrary::~PluginLibrary()
{
    closeLibrary(m_handle);
}

// Unlike the entry point, this export is not checked on loading: the result is null when the
// library lacks it, and the caller has to test for that.
nx::sdk::NxSdkVersionFunc PluginLibrary::nxSdkVersion() const
{
    return reinterpret_cast<nx::sdk::NxSdkVersionFunc>(symbol(nx::sdk::kNxSdkVersionFuncName));
}

nx::sdk::NxLibContextFunc PluginLibrary::nxLibContext() const
{
    return reinterpret_cast<nx::sdk::NxLibContextFunc>(symbol(nx::sdk::kNxLibContextFuncName));
}

void* PluginLibrary::symbol(const char* name) const
{
    return findSymbol(m_handle, name);
}

std::string defaultPluginLibraryPath()
{
    // If the executable's path is unknown this is empty, and the candidates become relative to the
    // current directory.
    const fs::path toolDirectory = executablePath().parent_path();
    for (const char* candidate: kPluginLibraryFromToolDir)
    {
        // From /opt/x/bin, "../lib/name.so" becomes /opt/x/lib/name.so; this is done on the text
        // alone, without following links.
        const fs::path path = (toolDirectory / candidate).lexically_normal();
        std::error_code error;
        if (fs::exists(path, error))
            return path.string();
    }
    // Nothing was found: the first candidate is returned all the same, so that the load error
    // names a concrete path.
    return (toolDirectory / kPluginLibraryFromToolDir[0]).lexically_normal().string();
}

} // namespace korvalith::tool
