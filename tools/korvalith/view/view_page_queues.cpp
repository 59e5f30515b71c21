/*
 * Hands messages from a producer to several pages, each of which drains its own bounded queue with
 * take(). join() hands out a queue, broadcast() pushes the same shared message into each one, and
 * leave() or closeAll() ends that. PageQueues holds its mutex while it calls into a PageQueue,
 * which takes its own; the reverse order never occurs, so the two cannot deadlock.
 */
#include "view_page_queues.h"

#include <algorithm>
#include <utility>

namespace korvalith::tool {

PageQueue::PageQueue(std::size_t capacity, std::size_t maxBytes):
    m_capacity(std::max<std::size_t>(capacity, 1)), m_maxBytes(maxBytes)
{
}

void PageQueue::push(PageMessage message)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed)
            return;
        // Counted before the move, which leaves message null; the caller must not pass null.
        m_bytes += message->size();
        m_messages.push_back(std::move(message));
        // The newest message stays, however large.
        while (m_messages.size() > 1 && (m_messages.size() > m_capacity || m_bytes > m_maxBytes))
        {
            // With a bound of 100 bytes, 60 queued and 70 pushed make 130: the 60 go and 70
            // remain.
            m_bytes -= m_messages.front()->size();
            m_messages.pop_front();
            ++m_dropped;
        }
    }
    m_ready.notify_one();
}

void PageQueue::close()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }
    m_ready.notify_all();
}

PageQueue::Batch PageQueue::take(std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition is tested first, so queued messages or a closed queue return at once; a
    // timeout gives an empty batch.
    m_ready.wait_for(lock, wait, [this] { return m_closed || !m_messages.empty(); });
    Batch batch;
    batch.messages.assign(std::make_move_iterator(m_messages.begin()), std::make_move_iterator(m_messages.end()));
    m_messages.clear();
    m_bytes = 0;
    batch.droppedSoFar = m_dropped;
    batch.closed = m_closed;
    return batch;
}

PageQueues::PageQueues(std::size_t capacityPerPage, std::size_t maxPages, std::size_t bytesPerPage):
    m_capacityPerPage(capacityPerPage), m_bytesPerPage(bytesPerPage), m_maxPages(maxPages)
{
}

PageQueues::~PageQueues()
{
    closeAll();
}

std::shared_ptr<PageQueue> PageQueues::join()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed || m_pages.size() >= m_maxPages)
        return nullptr;
    m_pages.push_back(std::make_shared<PageQueue>(m_capacityPerPage, m_bytesPerPage));
    return m_pages.back();
}

void PageQueues::leave(const std::shared_ptr<PageQueue>& page)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_pages.erase(std::remove(m_pages.begin(), m_pages.end(), page), m_pages.end());
}

void PageQueues::broadcast(const PageMessage& message)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& page: m_pages)
        page->push(message);
}

void PageQueues::closeAll()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Makes later join() calls return null, as a queue added after this loop would miss the close.
    m_closed = true;
    for (const auto& page: m_pages)
        page->close();
}

std::size_t PageQueues::size() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_pages.size();
}

} // namespace korvalith::tool
