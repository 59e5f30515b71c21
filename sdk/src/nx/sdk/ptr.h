#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "i_ref_countable.h"

namespace nx::sdk {

/** Owns one reference of a counted object, like std::shared_ptr owns a share. */
template<typename RefCountable>
class Ptr
{
public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}

    /** Takes over the reference that the caller owns. */
    explicit Ptr(RefCountable* object): m_object(object) {}

    Ptr(const Ptr& other): m_object(other.m_object) { addRef(); }
    Ptr(Ptr&& other) noexcept: m_object(other.releasePtr()) {}

    template<typename Other>
    Ptr(const Ptr<Other>& other): m_object(other.get()) { addRef(); }

    template<typename Other>
    Ptr(Ptr<Other>&& other) noexcept: m_object(other.releasePtr()) {}

    ~Ptr() { releaseRef(); }

    Ptr& operator=(Ptr other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }

    RefCountable* get() const { return m_object; }
    RefCountable* operator->() const { return m_object; }
    RefCountable& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    /** Gives up ownership: the caller now owns the reference. */
    RefCountable* releasePtr() { return std::exchange(m_object, nullptr); }

    void reset() { Ptr().swap(*this); }
    void swap(Ptr& other) noexcept { std::swap(m_object, other.m_object); }

    template<typename Other>
    bool operator==(const Ptr<Other>& other) const { return m_object == other.get(); }
    template<typename Other>
    bool operator!=(const Ptr<Other>& other) const { return m_object != other.get(); }
    bool operator==(std::nullptr_t) const { return m_object == nullptr; }
    bool operator!=(std::nullptr_t) const { return m_object != nullptr; }

private:
    void addRef() const
    {
        if (m_object)
            m_object->addRef();
    }

    void releaseRef() const
    {
        if (m_object)
            m_object->releaseRef();
    }

    RefCountable* m_object = nullptr;
};

/** Creates a counted object; the Ptr owns its first reference. */
template<typename RefCountable, typename... Args>
Ptr<RefCountable> makePtr(Args&&... args)
{
    return Ptr<RefCountable>(new RefCountable(std::forward<Args>(args)...));
}

/** Takes over a reference that the caller owns (a result of the other side, for example). */
template<typename RefCountable>
Ptr<RefCountable> toPtr(RefCountable* object)
{
    return Ptr<RefCountable>(object);
}

/** Adds a reference of its own to an object that someone else owns. */
template<typename RefCountable>
Ptr<RefCountable> shareToPtr(RefCountable* object)
{
    if (object)
        object->addRef();
    return Ptr<RefCountable>(object);
}

/** The object as another interface, with a reference of its own, or null. */
template<typename Interface, typename RefCountable>
Ptr<Interface> queryInterfacePtr(RefCountable* object)
{
    if (!object)
        return nullptr;
    return Ptr<Interface>(static_cast<Interface*>(
        const_cast<std::remove_const_t<RefCountable>*>(object)->queryInterface(
            Interface::interfaceId())));
}

template<typename Interface, typename RefCountable>
Ptr<Interface> queryInterfacePtr(const Ptr<RefCountable>& object)
{
    return queryInterfacePtr<Interface>(object.get());
}

} // namespace nx::sdk
