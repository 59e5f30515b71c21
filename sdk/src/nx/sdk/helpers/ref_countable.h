#pragma once

#include <atomic>
#include <cstring>

#include <nx/sdk/i_ref_countable.h>
#include <nx/sdk/lib_context.h>

namespace nx::sdk {

/**
 * The object as the interface with this id, with a new reference, among the interfaces listed;
 * null for any other id.
 */
template<typename... Interfaces, typename Object>
IRefCountable* queryInterfaceOf(Object* object, const char* id)
{
    IRefCountable* found = nullptr;
    if (!id) //< A host's mistake must not crash the server inside our library.
        return found;
    ((found == nullptr && std::strcmp(id, Interfaces::interfaceId()) == 0
        ? (void) (found = static_cast<Interfaces*>(object))
        : (void) 0), ...);
    if (found)
        found->addRef();
    return found;
}

/** Implements the reference count of an interface; a new object carries one reference. */
template<typename Interface>
class RefCountable: public Interface
{
public:
    RefCountable(const RefCountable&) = delete;
    RefCountable& operator=(const RefCountable&) = delete;

    int addRef() const override { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

    int releaseRef() const override
    {
        const int count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0)
            delete this;
        return count;
    }

    int refCount() const { return m_refCount.load(); }

protected:
    RefCountable()
    {
        if (IRefCountableRegistry* registry = libContext().refCountableRegistry())
            registry->notifyCreated(this, 1);
    }

    virtual ~RefCountable() override
    {
        if (IRefCountableRegistry* registry = libContext().refCountableRegistry())
            registry->notifyDestroyed(this);
    }

private:
    mutable std::atomic<int> m_refCount{1};
};

} // namespace nx::sdk
