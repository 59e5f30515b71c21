/*
 * Asks the system for the running program's file, by module name on Windows and by the
 * /proc/self/exe link elsewhere, where a failure gives an empty path.
 */
#include "executable_path.h"

#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace korvalith::tool {

namespace fs = std::filesystem;

#ifdef _WIN32

fs::path executablePath()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;)
    {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return fs::path(buffer.substr(0, length));
        // A length equal to the buffer's size means the path was cut.
        buffer.resize(buffer.size() * 2);
    }
}

#else

fs::path executablePath()
{
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error);
}

#endif

} // namespace korvalith::tool
