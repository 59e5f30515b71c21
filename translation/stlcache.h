#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

/**
 * A bounded associative cache with a pluggable expiry policy. The device agents keep the captions
 * of recent tracks in one; a single thread uses each cache, so it is unguarded by default.
 */
namespace stlcache {

class exception_cache_full: public std::runtime_error
{
public:
    exception_cache_full():
        std::runtime_error(
            "The cache is full and no element can be expired at the moment. Remove some elements manually")
    {
    }
};

class exception_invalid_key: public std::runtime_error
{
public:
    exception_invalid_key(): std::runtime_error("Key is not in cache") {}
};

/** How a cache chooses which key to give up when it is full. */
template<class Key>
class policy
{
public:
    virtual void on_insert(const Key& key) = 0;
    virtual void on_remove(const Key& key) = 0;
    virtual void on_use(const Key& key) = 0;
    /** The key to expire, with the found flag clear when there is none. */
    virtual std::pair<bool, Key> pick_victim() = 0;

    virtual ~policy() = default;
};

/** Least recently used first: the keys in recency order, most recent at the front. */
template<class Key>
class _policy_lru_type: public policy<Key>
{
public:
    void on_insert(const Key& key) override
    {
        const auto held = _index.find(key);
        if (held != _index.end())
        {
            _entries.splice(_entries.begin(), _entries, held->second);
            return;
        }
        _entries.push_front(key);
        _index.emplace(key, _entries.begin());
    }

    void on_remove(const Key& key) override
    {
        const auto held = _index.find(key);
        if (held == _index.end())
            return;
        _entries.erase(held->second);
        _index.erase(held);
    }

    void on_use(const Key& key) override
    {
        const auto held = _index.find(key);
        if (held != _index.end())
            _entries.splice(_entries.begin(), _entries, held->second);
    }

    std::pair<bool, Key> pick_victim() override
    {
        if (_entries.empty())
            return {false, Key()};
        return {true, _entries.back()};
    }

private:
    std::list<Key> _entries;
    std::map<Key, typename std::list<Key>::iterator> _index;
};

/** Selects the least-recently-used policy for a cache's key type. */
struct policy_lru
{
    template<class Key>
    struct bind
    {
        using type = _policy_lru_type<Key>;
    };
};

/** A lock that does nothing: the cache's user keeps it on one thread. */
struct lock_none
{
    void lock() {}
    void unlock() {}
};

template<class Key, class Data, class Policy, class Compare = std::less<Key>, class Lock = lock_none>
class bounded_cache
{
public:
    using key_type = Key;
    using data_type = Data;
    using size_type = std::size_t;
    using policy_type = typename Policy::template bind<Key>::type;

    explicit bounded_cache(size_type size): _maxEntries(size) {}

    size_type size() const { return _currEntries; }
    size_type max_size() const { return _maxEntries; }

    /** Whether the key is held; a held key becomes the most recently used. */
    bool probe(const Key& key)
    {
        const std::lock_guard<Lock> lock(_lock);
        return probeUnlocked(key);
    }

    /** A copy of the value held for the key, which becomes the most recently used. */
    Data value_of(const Key& key)
    {
        const std::lock_guard<Lock> lock(_lock);
        if (!probeUnlocked(key))
            throw exception_invalid_key();
        _policy.on_use(key);
        return _storage.find(key)->second;
    }

    /** Stores an entry for a key that is not held, expiring others while the cache is full. */
    bool add(const Key& key, const Data& data)
    {
        const std::lock_guard<Lock> lock(_lock);
        return addUnlocked(key, data);
    }

    /** True when the key was new and has been added; false when its value has been replaced. */
    bool put(const Key& key, const Data& data)
    {
        const std::lock_guard<Lock> lock(_lock);
        const auto held = _storage.find(key);
        if (held == _storage.end())
        {
            addUnlocked(key, data);
            return true;
        }
        _policy.on_use(key);
        // A fresh copy swapped in, not an assignment: a string assigned a short text keeps its
        // old buffer, and one large caption would hold its memory for as long as its track lives.
        Data fresh(data);
        using std::swap;
        swap(held->second, fresh);
        return false;
    }

private:
    bool probeUnlocked(const Key& key)
    {
        _policy.on_use(key);
        return _storage.find(key) != _storage.end();
    }

    bool addUnlocked(const Key& key, const Data& data)
    {
        while (_currEntries >= _maxEntries)
        {
            const auto victim = _policy.pick_victim();
            if (!victim.first)
                throw exception_cache_full();
            const size_type erased = _storage.erase(victim.second);
            _policy.on_remove(victim.second);
            _currEntries -= erased;
        }
        _policy.on_insert(key);
        const bool stored = _storage.emplace(key, data).second;
        if (stored)
            ++_currEntries;
        return stored;
    }

    std::map<Key, Data, Compare> _storage;
    size_type _maxEntries;
    size_type _currEntries = 0;
    policy_type _policy;
    Lock _lock;
};

} // namespace stlcache
