/*
 * Checks the track cache's capacity, eviction order, errors and memory use, then the LRU policy
 * and the cache template on their own. Most cache tests fill the 16 places with ascending keys,
 * touch or replace one of them, add another key and look at which key went missing. Probing counts
 * as a use, so the order of the calls in a test is part of what it checks.
 */
#include <cstddef>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include <psapi.h>
#else
#include <malloc.h>
#endif

#include <gtest/gtest.h>

#include <translation/stlcache.h>
#include <translation/track_cache.h>

namespace korvalith::test {
namespace {

using nx::vms_server_plugins::analytics::sample::TrackCache;

// Which of the keys 1 to 40 the cache holds, probing each (probing changes the recency order).
std::vector<int> heldKeys(TrackCache& cache)
{
    // Keys outside 1 to 40 go unnoticed here. Call this last, as it leaves the held keys in
    // ascending order of recency.
    std::vector<int> held;
    for (int key = 1; key <= 40; ++key)
    {
        if (cache.probe(key))
            held.push_back(key);
    }
    return held;
}

// Both ends are included: range(2, 17) has 16 keys, a full cache.
std::vector<int> range(int first, int last)
{
    std::vector<int> keys;
    for (int key = first; key <= last; ++key)
        keys.push_back(key);
    return keys;
}

// Key 1 is the oldest when the 17th arrives, so keys 2 to 17 remain.
TEST(TrackCache, HoldsSixteenTracksAndEvictsTheLeastRecentlyUsed)
{
    TrackCache cache;
    EXPECT_EQ(cache.max_size(), 16U);
    for (int key = 1; key <= 17; ++key)
        EXPECT_TRUE(cache.put(key, "caption " + std::to_string(key)));
    EXPECT_EQ(cache.size(), 16U);
    EXPECT_EQ(heldKeys(cache), range(2, 17));
}

// Either way of touching key 1 makes key 2 the oldest, so adding 17 evicts 2 and leaves 1 and 3 to
// 17.
TEST(TrackCache, ProbeAndValueOfMakeAKeyRecent)
{
    for (const bool byValueOf: {false, true})
    {
        TrackCache cache;
        for (int key = 1; key <= 16; ++key)
            cache.put(key, "");
        if (byValueOf)
            EXPECT_EQ(cache.value_of(1), "");
        else
            EXPECT_TRUE(cache.probe(1));
        cache.put(17, "new");
        std::vector<int> expected = range(3, 17);
        expected.insert(expected.begin(), 1);
        EXPECT_EQ(heldKeys(cache), expected) << "value_of: " << byValueOf;
    }
}

// The result of put tells a new key (true) from a replaced one (false).
TEST(TrackCache, PutReplacesTheValueOfAHeldKeyAndMakesItRecent)
{
    TrackCache cache;
    EXPECT_TRUE(cache.put(5, "A"));
    EXPECT_FALSE(cache.put(5, "B"));
    EXPECT_EQ(cache.value_of(5), "B");
    EXPECT_EQ(cache.size(), 1U);

    // These 15 keys fill the cache together with 5, which is the least recently used by then.
    for (int key = 6; key <= 20; ++key)
        cache.put(key, "");
    cache.put(5, "C"); //< 5 is now the most recent, 6 the least
    cache.put(21, "");
    EXPECT_FALSE(cache.probe(6));
    EXPECT_EQ(cache.value_of(5), "C");
}

// Had the failed probe stored key 99 or reordered the others, the held keys would not be exactly 2
// to 17.
TEST(TrackCache, ProbeOfAnAbsentKeyChangesNothing)
{
    TrackCache cache;
    for (int key = 1; key <= 16; ++key)
        cache.put(key, "");
    EXPECT_FALSE(cache.probe(99));
    cache.put(17, "");
    EXPECT_EQ(heldKeys(cache), range(2, 17));
}

TEST(TrackCache, NegativeAndExtremeKeysAreKeysLikeAnyOther)
{
    TrackCache cache;
    cache.put(-1, "minus one");
    cache.put(INT32_MIN, "min");
    cache.put(INT32_MAX, "max");
    EXPECT_EQ(cache.value_of(-1), "minus one");
    EXPECT_EQ(cache.value_of(INT32_MIN), "min");
    EXPECT_EQ(cache.value_of(INT32_MAX), "max");
}

TEST(TrackCache, ErrorsCarryTheirTexts)
{
    TrackCache cache;
    try
    {
        cache.value_of(3);
        FAIL();
    }
    catch (const std::exception& e)
    {
        // Caught by its base and then cast, so the test also shows that the error can be handled
        // as a std::exception.
        EXPECT_NE(dynamic_cast<const stlcache::exception_invalid_key*>(&e), nullptr);
        EXPECT_STREQ(e.what(), "Key is not in cache");
    }

    // With no capacity there is no element to evict, so adding must throw. The second attempt
    // checks that the first failure left the cache behaving the same.
    TrackCache none(0);
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        try
        {
            none.add(1, "x");
            FAIL();
        }
        catch (const std::exception& e)
        {
            EXPECT_NE(dynamic_cast<const stlcache::exception_cache_full*>(&e), nullptr);
            EXPECT_STREQ(e.what(),
                "The cache is full and no element can be expired at the moment. Remove some elements manually");
        }
    }
    EXPECT_THROW(none.put(1, "x"), stlcache::exception_cache_full);
    EXPECT_EQ(none.size(), 0U);
}

// Drives the policy without a cache. The result of pick_victim is a flag and a key, and the flag
// is false when nothing is listed. Picking does not unlist the key; on_remove does that, after
// which 3 is the last of the remaining 1 and 3.
TEST(LruPolicy, ListsKeysInRecencyOrder)
{
    stlcache::_policy_lru_type<int> lru;
    stlcache::policy<int>& policy = lru;
    EXPECT_FALSE(policy.pick_victim().first);

    policy.on_insert(1);
    policy.on_insert(2);
    policy.on_insert(3);
    policy.on_use(1); // 1 3 2
    policy.on_use(42); //< not listed: ignored
    EXPECT_EQ(policy.pick_victim(), std::make_pair(true, 2));
    policy.on_remove(2);
    policy.on_remove(42); //< not listed: ignored
    EXPECT_EQ(policy.pick_victim(), std::make_pair(true, 3));
    policy.on_remove(3);
    policy.on_remove(1);
    EXPECT_FALSE(policy.pick_victim().first);
}

// Bytes that the process holds from its allocator; on Windows, whose heap gives blocks this large
// back to the system when they are freed, the memory that the process has in use (its working set).
std::size_t allocatedBytes()
{
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    // The structure's size has to be set before the call that fills it.
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.WorkingSetSize;
#else
    const struct mallinfo2 info = mallinfo2();
    // The allocator may serve large blocks by separate mappings, which are counted in hblkhd and
    // not in uordblks, so the two are added.
    return info.uordblks + info.hblkhd;
#endif
}

// Assigning a short text to a std::string may keep its old capacity, so a cache that replaced
// captions that way could go on holding the large buffers.
TEST(TrackCache, ReleasesTheBufferOfACaptionThatAShortOneReplaces)
{
    // 4 MiB per caption, 64 MiB for the 16 of them. The final limit is one caption above the
    // start, so even a single buffer still held in full would exceed it.
    constexpr std::size_t kCaptionBytes = 4 << 20;
    TrackCache cache;
    const std::size_t before = allocatedBytes();
    for (int key = 1; key <= 16; ++key)
        cache.put(key, std::string(kCaptionBytes, 'c'));
    const std::size_t filled = allocatedBytes();
    if (filled - before < 16 * kCaptionBytes)
        GTEST_SKIP() << "the allocator does not report the bytes in use here";

    for (int key = 1; key <= 16; ++key)
        cache.put(key, "10 bytes..");
    EXPECT_LT(allocatedBytes(), before + kCaptionBytes) << "held after the short captions came";
    EXPECT_EQ(cache.value_of(7), "10 bytes..");
}

// With two places, probing "a" makes "b" the oldest, so "c" takes the place of "b".
TEST(BoundedCache, IsAGeneralTemplateOverKeyValueAndPolicy)
{
    stlcache::bounded_cache<std::string, int, stlcache::policy_lru> cache(2);
    cache.put("a", 1);
    cache.put("b", 2);
    cache.probe("a");
    cache.put("c", 3);
    EXPECT_FALSE(cache.probe("b"));
    EXPECT_EQ(cache.value_of("a"), 1);
    EXPECT_EQ(cache.value_of("c"), 3);
}

} // namespace
} // namespace korvalith::test
