#pragma once

#include <stdexcept>
#include <string>

namespace korvalith::tool {

// The operating system's loader, which differs between platforms:
// dlopen on POSIX systems, LoadLibrary on Windows.

class SharedLibraryError: public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/** One loaded shared library (.so, .dll), unloaded when the object goes. */
class SharedLibrary
{
public:
    /** Throws SharedLibraryError with the loader's own reason when the library cannot be loaded. */
    explicit SharedLibrary(const std::string& path);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    /** The address of an exported function, or null when the library does not export it. */
    void* symbol(const char* name) const;

private:
    void* m_handle = nullptr;
};

/** The file name of a library the build makes, given its module name: libname.so or name.dll. */
std::string sharedLibraryFileName(const std::string& moduleName);

} // namespace korvalith::tool
