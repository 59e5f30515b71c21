#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvalith::tool {

/**
 * One message to the pages, ready to be written: shared, so that every page's queue holds the
 * same bytes.
 */
using PageMessage = std::shared_ptr<const std::string>;

/**
 * The queue of one page. The producer never waits: when the queue is full (in messages or in
 * bytes), its oldest messages make room and are counted as dropped, for the page to show.
 */
class PageQueue
{
public:
    static constexpr std::size_t kNoByteBound = static_cast<std::size_t>(-1);

    explicit PageQueue(std::size_t capacity, std::size_t maxBytes = kNoByteBound);

    void push(PageMessage message);
    void close();

    struct Batch
    {
        std::vector<PageMessage> messages;
        std::uint64_t droppedSoFar = 0; //< all dropped since the page joined
        bool closed = false;
    };
    /** Waits at most `wait` for a message; takes everything queued. */
    Batch take(std::chrono::milliseconds wait);

private:
    const std::size_t m_capacity;
    const std::size_t m_maxBytes;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<PageMessage> m_messages;
    std::size_t m_bytes = 0;
    std::uint64_t m_dropped = 0;
    bool m_closed = false;
};

/** The pages that are open, each with its own queue; a message broadcast goes to every one. */
class PageQueues
{
public:
    PageQueues(std::size_t capacityPerPage, std::size_t maxPages, std::size_t bytesPerPage = PageQueue::kNoByteBound);
    ~PageQueues();

    /** Null when maxPages are open already. */
    std::shared_ptr<PageQueue> join();
    void leave(const std::shared_ptr<PageQueue>& page);
    void broadcast(const PageMessage& message);
    /** Wakes every page, for the server to stop. */
    void closeAll();

    std::size_t size() const;

private:
    const std::size_t m_capacityPerPage;
    const std::size_t m_bytesPerPage;
    const std::size_t m_maxPages;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<PageQueue>> m_pages;
    bool m_closed = false;
};

} // namespace korvalith::tool
