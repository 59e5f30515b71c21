#pragma once

#include <string>

#include <nx/sdk/analytics/i_plugin.h>
#include <nx/sdk/helpers/ref_countable.h>
#include <nx/sdk/ptr.h>

namespace nx::sdk::analytics {

/**
 * The shared work of an analytics plugin: reference counting, the interface query, the manifest
 * and engine requests. A plugin adds its manifest text and the engine it creates.
 */
class Plugin: public RefCountable<IPlugin>
{
public:
    ~Plugin() override;

    IRefCountable* queryInterface(const char* id) override;
    void setUtilityProvider(IUtilityProvider* utilityProvider) override;
    Result<const IString*> manifest() const override;

    /** Never throws into the server: a failure becomes an error result. */
    Result<IEngine*> createEngine() override;

protected:
    Plugin();

    /** A new engine, its reference passed to the caller. */
    virtual Result<IEngine*> doObtainEngine() = 0;

    virtual std::string manifestString() const = 0;

    IUtilityProvider* utilityProvider() const { return m_utilityProvider.get(); }

private:
    Ptr<IUtilityProvider> m_utilityProvider;
};

} // namespace nx::sdk::analytics
