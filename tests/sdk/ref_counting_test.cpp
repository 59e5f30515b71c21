/*
 * Checks the reference counting that the SDK objects share: Ptr copies and moves, handing a raw
 * reference out and back, and asking for interfaces. The first two tests watch object lifetimes
 * through LiveObjects, set as the registry of the library context; the others read refCount() or
 * plain values.
 */
#include <set>

#include <gtest/gtest.h>

#include <nx/sdk/helpers/string.h>
#include <nx/sdk/helpers/string_map.h>
#include <nx/sdk/lib_context.h>
#include <nx/sdk/ptr.h>

namespace korvalith::test {

using namespace nx::sdk;

namespace {

/** Records which counted objects are alive, as a server's leak check would. */
class LiveObjects: public IRefCountableRegistry
{
public:
    // The destructor clears the pointer again, since the context would otherwise keep one to a
    // dead object. Declare this before the objects to watch: those created earlier are not in the
    // set.
    LiveObjects() { libContext().setRefCountableRegistry(this); }
    ~LiveObjects() override { libContext().setRefCountableRegistry(nullptr); }

    void notifyCreated(const IRefCountable* object, int) override { m_objects.insert(object); }
    void notifyDestroyed(const IRefCountable* object) override { m_objects.erase(object); }

    bool contains(const IRefCountable* object) const { return m_objects.count(object) != 0; }
    size_t size() const { return m_objects.size(); }

private:
    std::set<const IRefCountable*> m_objects;
};

} // namespace

TEST(RefCounting, PtrCopiesAddAndReleaseReferencesAndTheLastOneFreesTheObject)
{
    LiveObjects live;
    const IRefCountable* raw = nullptr;
    {
        Ptr<String> first = makePtr<String>("text");
        raw = first.get();
        EXPECT_EQ(first->refCount(), 1);
        {
            Ptr<const IString> second = first;
            EXPECT_EQ(first->refCount(), 2);
            Ptr<const IString> moved = std::move(second);
            EXPECT_EQ(first->refCount(), 2);
            EXPECT_FALSE(second);
        }
        EXPECT_EQ(first->refCount(), 1);
        EXPECT_TRUE(live.contains(raw));
    }
    // The object is gone, so `raw` serves only as an address to look up and must not be
    // dereferenced.
    EXPECT_FALSE(live.contains(raw));
    EXPECT_EQ(live.size(), 0U);
}

TEST(RefCounting, ReleasePtrHandsTheReferenceOverAndToPtrTakesItBack)
{
    LiveObjects live;
    // releasePtr() leaves the count at one with no Ptr to drop it, so the string lives on until
    // toPtr() adopts it below.
    IString* raw = makePtr<String>("x").releasePtr();
    EXPECT_EQ(live.size(), 1U);
    {
        auto adopted = toPtr(raw);
        EXPECT_STREQ(adopted->str(), "x");
    }
    EXPECT_EQ(live.size(), 0U);
}

TEST(RefCounting, QueryInterfaceAnswersOnlyTheObjectsOwnInterfacesWithANewReference)
{
    auto map = makePtr<StringMap>();
    {
        const auto asMap = queryInterfacePtr<IStringMap>(map);
        ASSERT_TRUE(asMap);
        EXPECT_EQ(map->refCount(), 2);
        EXPECT_TRUE(queryInterfacePtr<IRefCountable>(map));
        EXPECT_FALSE(queryInterfacePtr<IString>(map));
        EXPECT_EQ(map->queryInterface(nullptr), nullptr); //< A null id answers nothing.
    }
    EXPECT_EQ(map->refCount(), 1);
}

TEST(LibContext, HasADefaultNameUntilTheServerSetsOne)
{
    // The default can be seen only before setName(), which changes the one shared context.
    EXPECT_STREQ(libContext().name(), "unnamed_lib_context");
    libContext().setName("server_given");
    EXPECT_STREQ(libContext().name(), "server_given");
}

} // namespace korvalith::test
