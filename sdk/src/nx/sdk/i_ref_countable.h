#pragma once

#include <cstring>

namespace nx::sdk {

/**
 * Base of every interface that crosses the boundary between the server and a plugin library.
 * Objects are reference-counted: a new object carries one reference, owned by whoever created it.
 */
class IRefCountable
{
public:
    static const char* interfaceId() { return "nx::sdk::IRefCountable"; }

    virtual ~IRefCountable() = default;

    /** Adds a reference and returns the object as the interface with this id, or null. */
    virtual IRefCountable* queryInterface(const char* id) = 0;

    /** @return The new count. */
    virtual int addRef() const = 0;

    /** Frees the object when the count drops to 0. @return The new count. */
    virtual int releaseRef() const = 0;

    template<typename Interface>
    Interface* queryInterface()
    {
        return static_cast<Interface*>(queryInterface(Interface::interfaceId()));
    }
};

/** Observes the creation and end of the counted objects of one library (tests, leak checks). */
class IRefCountableRegistry
{
public:
    virtual ~IRefCountableRegistry() = default;
    virtual void notifyCreated(const IRefCountable* object, int refCount) = 0;
    virtual void notifyDestroyed(const IRefCountable* object) = 0;
};

} // namespace nx::sdk
