#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

namespace korvalith::tool {

/**
 * Standard output or standard error, written so that no call waits longer than it is told for a
 * reader at the far end that does not read: a full pipe costs a timeout, never a stuck thread.
 * The stream is written directly, past the C++ streams and their buffers; a single user at a
 * time (the thread of a LineWriter).
 */
class NonBlockingOutput
{
public:
    enum class Stream { standardOutput, standardError };

    explicit NonBlockingOutput(Stream stream);
    /** Gives back the stream's previous mode where it had to change it (Windows pipes). */
    ~NonBlockingOutput();
    NonBlockingOutput(const NonBlockingOutput&) = delete;
    NonBlockingOutput& operator=(const NonBlockingOutput&) = delete;

    /**
     * Writes a first part of `data`, waiting at most `wait` for room: the number of bytes
     * written, 0 when the reader made no room in time; nothing when the stream is closed or broken.
     */
    std::optional<std::size_t> writeSome(std::string_view data, std::chrono::milliseconds wait);

private:
#ifdef _WIN32
    void* m_handle = nullptr;
    bool m_restorePipeWait = false;
#else
    int m_fd = -1;
    std::size_t m_chunkLimit = 0; //< the most one write may take without blocking
#endif
};

} // namespace korvalith::tool
