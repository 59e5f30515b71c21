#include "shared_library.h"

#ifdef _WIN32
#include <windows.h>

#include <tools/korvalith/common/system_error_text.h>
#else
#include <dlfcn.h>
#endif

namespace korvalith::tool {

#ifdef _WIN32

SharedLibrary::SharedLibrary(const std::string& path):
    m_handle(reinterpret_cast<void*>(LoadLibraryA(path.c_str())))
{
    if (!m_handle)
        throw SharedLibraryError(systemErrorText(GetLastError()));
}

SharedLibrary::~SharedLibrary()
{
    FreeLibrary(reinterpret_cast<HMODULE>(m_handle));
}

void* SharedLibrary::symbol(const char* name) const
{
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(m_handle), name));
}

std::string sharedLibraryFileName(const std::string& moduleName)
{
    return moduleName + ".dll";
}


#else

SharedLibrary::SharedLibrary(const std::string& path):
    // Local symbols, as the server loads plugins: ours must not bind to another library's.
    m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
{
    if (!m_handle)
    {
        const char* text = dlerror();
        throw SharedLibraryError(text ? text : "unknown error");
    }
}

SharedLibrary::~SharedLibrary()
{
    dlclose(m_handle);
}

void* SharedLibrary::symbol(const char* name) const
{
    return dlsym(m_handle, name);
}

std::string sharedLibraryFileName(const std::string& moduleName)
{
    return "lib" + moduleName + ".so";
}


#endif

} // namespace korvalith::tool
