/*
 * Looks up the system's message for an error code, with one implementation for Windows and one for
 * other platforms.
 */
#include "system_error_text.h"

#if defined(_WIN32)
    #include <windows.h>
#else
    #include <cstring>
#endif

namespace korvalith::tool {

#if defined(_WIN32)

std::string systemErrorText(unsigned long code)
{
    char* text = nullptr;
    // With ALLOCATE_BUFFER the call stores the address of its own buffer in text, hence the cast;
    // that buffer must go back through LocalFree.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
    // After a failed lookup text is still null, which LocalFree accepts.
    LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r'))
        result.pop_back();
    return result;
}

#else

std::string systemErrorText(unsigned long code)
{
    return std::strerror(static_cast<int>(code));
}

#endif

} // namespace korvalith::tool
