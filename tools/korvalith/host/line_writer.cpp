/*
 * Queues lines under a mutex and lets one thread write them out. write() and writeIfRoom() check
 * the bounds and count what they refuse; run() takes the front line, writes it with the lock
 * released and then removes it. close() sets a flag and joins the thread, which first drains the
 * queue unless the stream breaks or the reader stalls.
 */
#include "line_writer.h"

#include <string_view>
#include <utility>

namespace korvalith::tool {

namespace {

using Clock = std::chrono::steady_clock;

/** How long one write waits for room before the writer looks whether it is closing. */
constexpr auto kWriteWait = std::chrono::milliseconds(50);

} // namespace

LineWriter::LineWriter(NonBlockingOutput::Stream stream, Bounds bounds):
    m_output(stream), m_bounds(bounds), m_thread([this] { run(); })
{
}

LineWriter::~LineWriter()
{
    close();
}

bool LineWriter::writeIfRoom(const std::function<std::string()>& makeLine) noexcept
{
    {
        // The lock is released before makeLine() runs, so slow formatting does not block the
        // writer or other callers. The queue may fill meanwhile, so write() checks again with the
        // real size and counts the drop itself.
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!hasRoom(0))
        {
            ++m_dropped;
            return false;
        }
    }
    try
    {
        return write(makeLine());
    }
    catch (...)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        ++m_dropped;
        return false;
    }
}

bool LineWriter::hasRoom(std::size_t bytes) const
{
    return !m_closing && !m_broken && m_lines.size() < m_bounds.lines && m_queuedBytes + bytes <= m_bounds.bytes;
}

bool LineWriter::write(std::string line) noexcept
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    try
    {
        // Added before the check, so the line break counts against the byte bound: "abc" takes 4
        // bytes.
        line += '\n';
        if (hasRoom(line.size()))
        {
            m_queuedBytes += line.size();
            m_lines.push_back(std::move(line));
            m_queued.notify_one();
            return true;
        }
    }
    catch (...)
    {
        // Out of memory: dropped as well.
    }
    ++m_dropped;
    return false;
}

void LineWriter::close()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
        m_queued.notify_one();
    }
    // A second call, such as the destructor's after an explicit close(), finds the thread already
    // joined.
    if (m_thread.joinable())
        m_thread.join();
}

std::uint64_t LineWriter::dropped() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_dropped;
}

bool LineWriter::readerGone() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_readerGone;
}

void LineWriter::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;)
    {
        m_queued.wait(lock, [this] { return m_closing || !m_lines.empty(); });
        // Reached with an empty queue only when closing, so lines queued before close() are still
        // attempted.
        if (m_lines.empty())
            return;
        // Stays queued, and counted against the bounds, until it is out.
        const std::string& line = m_lines.front();
        // The reference stays valid without the lock: push_back on a deque does not move existing
        // elements, and only this thread removes them.
        lock.unlock();
        const bool written = writeLine(line);
        lock.lock();
        if (!written)
        {
            m_broken = true;
            dropAllQueued();
            return;
        }
        // Must precede pop_front(), which destroys the string that `line` refers to.
        m_queuedBytes -= line.size();
        m_lines.pop_front();
    }
}

bool LineWriter::writeLine(const std::string& line)
{
    std::string_view rest = line;
    auto lastProgress = Clock::now();
    while (!rest.empty())
    {
        const auto written = m_output.writeSome(rest, kWriteWait);
        // No value means the stream broke; a value of 0 means there was no room within the wait,
        // and the line is tried again.
        if (!written)
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_readerGone = true;
            return false;
        }
        if (*written > 0)
        {
            rest.remove_prefix(*written);
            lastProgress = Clock::now();
            continue;
        }
        // A reader that has been stuck for a while already is not waited for once more.
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Without closing, a stalled line is retried indefinitely. If the reader took nothing for
        // the last 300 ms before close(), the 250 ms limit is already exceeded and the next empty
        // write gives up.
        if (m_closing && Clock::now() - lastProgress >= kCloseStallLimit)
            return false;
    }
    return true;
}

void LineWriter::dropAllQueued()
{
    // Includes the front line, even if part of it was written. The caller holds the lock.
    m_dropped += m_lines.size();
    m_lines.clear();
    m_queuedBytes = 0;
}

} // namespace korvalith::tool
