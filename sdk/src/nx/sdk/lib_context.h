#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "i_lib_context.h"

namespace nx::sdk {

class LibContext final: public ILibContext
{
public:
    const char* name() const override;
    void setName(const char* name) override;

    IRefCountableRegistry* refCountableRegistry() const override { return m_registry.load(); }
    void setRefCountableRegistry(IRefCountableRegistry* registry) override { m_registry = registry; }

private:
    mutable std::mutex m_mutex;
    std::string m_name = "unnamed_lib_context";
    std::atomic<IRefCountableRegistry*> m_registry{nullptr};
};

/** The context of the library that this code is linked into. */
LibContext& libContext();

} // namespace nx::sdk
