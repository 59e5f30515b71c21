/*
 * Keeps the library's name under a mutex and gives out a single context, built on the first
 * libContext() call.
 */
#include "lib_context.h"

#include <nx/kit/debug.h>

namespace nx::sdk {

namespace {

constexpr const char* kPrintPrefix = "[nx::sdk::LibContext] ";

} // namespace

const char* LibContext::name() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_name.c_str();
}

void LibContext::setName(const char* name)
{
    if (!name)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_name = name;
    }
    // Printed outside the lock, so the mutex is not held during output.
    NX_PRINT_WITH_PREFIX(kPrintPrefix) << "setName(\"" << name << "\")";
}

LibContext& libContext()
{
    static LibContext context;
    return context;
}

} // namespace nx::sdk
