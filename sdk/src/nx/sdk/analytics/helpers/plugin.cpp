/*
 * Implements the plugin calls that the server makes, forwarding manifest and engine requests to
 * the virtual methods of the derived plugin and turning their exceptions into error results.
 */
#include "plugin.h"

#include <exception>

#include <nx/kit/debug.h>
#include <nx/sdk/helpers/string.h>

namespace nx::sdk::analytics {

Plugin::Plugin()
{
    NX_PRINT << "Created " << this;
}

Plugin::~Plugin()
{
    NX_PRINT << "Destroyed " << this;
}

IRefCountable* Plugin::queryInterface(const char* id)
{
    // Both IPlugin interfaces are listed because they have ids of their own: a host holding the
    // general one can query for the analytics one.
    return queryInterfaceOf<IPlugin, nx::sdk::IPlugin, IRefCountable>(this, id);
}

void Plugin::setUtilityProvider(IUtilityProvider* utilityProvider)
{
    m_utilityProvider = shareToPtr(utilityProvider);
}

Result<const IString*> Plugin::manifest() const
{
    try
    {
        return makePtr<String>(manifestString()).releasePtr();
    }
    catch (const std::exception& e)
    {
        NX_PRINT << "manifest: " << e.what();
        return error(ErrorCode::internalError, e.what());
    }
}

Result<IEngine*> Plugin::createEngine()
{
    try
    {
        return doObtainEngine();
    }
    catch (const std::exception& e)
    {
        NX_PRINT << "createEngine: " << e.what();
        return error(ErrorCode::internalError, e.what());
    }
    catch (...)
    {
        // Catches what does not derive from std::exception, which would otherwise unwind into the
        // server.
        return error(ErrorCode::internalError, "Unknown failure while creating an engine");
    }
}

} // namespace nx::sdk::analytics
