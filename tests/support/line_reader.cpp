/*
 * Splits what arrives on a descriptor into lines on a background thread and hands them to waiting
 * callers. The thread appends to m_lines and callers advance m_taken through it, so a taken line
 * stays available to lines(). m_mutex guards this shared state, and m_changed wakes both sides:
 * callers on new lines or the end, the thread on release().
 */
#include "line_reader.h"

#include <cerrno>

#include <unistd.h>

namespace korvalith::test {

// m_thread is declared last, so the members that read() uses exist before it starts.
LineReader::LineReader(int fd): m_thread([this, fd] { read(fd); })
{
}

LineReader::~LineReader()
{
    // A held thread would never reach the end of the input, and join() would not return.
    release();
    m_thread.join();
}

void LineReader::read(int fd)
{
    std::string pending;
    char buffer[4096];
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_held; });
        }
        const ssize_t count = ::read(fd, buffer, sizeof(buffer));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        pending.append(buffer, static_cast<std::size_t>(count));
        std::vector<std::string> complete;
        // After "a\nb\nc" the lines a and b are complete, and c waits in pending for the rest.
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n'))
        {
            complete.push_back(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
        if (!complete.empty())
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.insert(m_lines.end(), complete.begin(), complete.end());
            m_changed.notify_all();
        }
    }
    ::close(fd);
    // The unfinished last line and the end are published under one lock, so that no caller sees
    // the end without that line.
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!pending.empty())
        m_lines.push_back(pending);
    m_ended = true;
    m_changed.notify_all();
}

std::optional<std::string> LineReader::next(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_changed.wait_for(lock, timeout, [this] { return m_taken < m_lines.size() || m_ended; })
        || m_taken == m_lines.size())
    {
        return std::nullopt;
    }
    return m_lines[m_taken++];
}

std::optional<std::string> LineReader::waitFor(
    const std::function<bool(const std::string&)>& matches, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Less than a millisecond past the deadline truncates to 0, so a timeout of 0 can still
        // take a line that is already there.
        if (left.count() < 0)
            return std::nullopt;
        const auto line = next(left);
        if (!line)
            return std::nullopt;
        if (matches(*line))
            return line;
    }
}

std::optional<std::string> LineReader::waitForText(const std::string& text, std::chrono::milliseconds timeout)
{
    return waitFor([&text](const std::string& line) { return line.find(text) != std::string::npos; }, timeout);
}

std::vector<std::string> LineReader::lines() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

void LineReader::hold()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_held = true;
}

void LineReader::release()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_held = false;
    m_changed.notify_all();
}

bool LineReader::ended() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_ended;
}

} // namespace korvalith::test
