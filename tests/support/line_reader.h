#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvalith::test {

// Reads the lines that arrive on a file descriptor, on a thread of its own, so that a test can
// wait for the next one with a timeout and a full pipe never stalls the writer.
class LineReader
{
public:
    // Takes over the descriptor; it is closed at the end of the input.
    explicit LineReader(int fd);
    // Returns once the input has ended: the writer must have closed its end (or died) by then.
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line not taken yet, without its "\n"; nothing if none came within the timeout.
    std::optional<std::string> next(std::chrono::milliseconds timeout);

    // Takes lines until one matches and returns it; nothing if none did within the timeout.
    std::optional<std::string> waitFor(
        const std::function<bool(const std::string&)>& matches, std::chrono::milliseconds timeout);
    std::optional<std::string> waitForText(const std::string& text, std::chrono::milliseconds timeout);

    // Every line read so far, taken or not; a last line without "\n" counts once the input ended.
    std::vector<std::string> lines() const;

    bool ended() const;

    // Stops reading after the read under way, as a reader that does not keep up does: the
    // writer's pipe fills up. release() reads on; the destructor releases.
    void hold();
    void release();

private:
    void read(int fd);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    std::size_t m_taken = 0;
    bool m_ended = false;
    bool m_held = false;
    std::thread m_thread;
};

} // namespace korvalith::test
