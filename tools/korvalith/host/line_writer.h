#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "nonblocking_output.h"

namespace korvalith::tool {

/**
 * Writes lines to standard output or error on a thread of its own, so that no caller ever waits
 * for the reader at the far end. The lines wait in a bounded queue; a line that finds it full,
 * or the stream broken, is dropped and counted. A reader that keeps up gets every line, in order.
 */
class LineWriter
{
public:
    /** A line is queued while both bounds hold with it. */
    struct Bounds
    {
        std::size_t lines;
        std::size_t bytes;
    };

    LineWriter(NonBlockingOutput::Stream stream, Bounds bounds);
    /** Closes, as close() does. */
    ~LineWriter();
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    /**
     * Queues the line and its line break; false, and counted as dropped, when it does not fit.
     * Never waits for the writer thread, and never throws.
     */
    bool write(std::string line) noexcept;

    /**
     * As write(), but makes the line only when the queue has room for one more: dropping costs
     * next to nothing. A line that makeLine() fails to make (it throws) is counted as dropped.
     */
    bool writeIfRoom(const std::function<std::string()>& makeLine) noexcept;

    /**
     * Writes what is queued while the reader takes it, gives up once a line has waited
     * kCloseStallLimit for the reader to take anything (the lines left are counted as dropped),
     * and ends the writer thread. Lines written afterwards are dropped.
     */
    void close();

    /** Lines dropped so far; after close(), all of them. */
    std::uint64_t dropped() const;

    /**
     * True once the reader has gone (the stream broke, not a stall while closing): every line from
     * then on is dropped.
     */
    bool readerGone() const;

    static constexpr auto kCloseStallLimit = std::chrono::milliseconds(250);

private:
    bool hasRoom(std::size_t bytes) const; //< under the lock
    void run();
    /** False when the stream broke, or the reader took nothing for the stall limit while closing. */
    bool writeLine(const std::string& line);
    void dropAllQueued();

    NonBlockingOutput m_output;
    const Bounds m_bounds;
    mutable std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<std::string> m_lines;
    std::size_t m_queuedBytes = 0;
    std::uint64_t m_dropped = 0;
    bool m_closing = false;
    bool m_broken = false; //< no more writing: the reader has gone, or stalled while closing
    bool m_readerGone = false;
    std::thread m_thread; //< last, so that it starts once the members above exist
};

} // namespace korvalith::tool
