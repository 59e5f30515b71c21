/*
 * Moves lines from a blocking stream into a queue that next() can wait on with a timeout. The
 * detached reader thread and the InputLines object share ownership of the queue, so either may go
 * first.
 */
#include "input_lines.h"

#include <condition_variable>
#include <deque>
#include <istream>
#include <mutex>
#include <thread>

namespace korvalith::tool {

struct InputLines::Shared
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> lines;
    bool ended = false;
};

InputLines::InputLines(std::istream& input): m_shared(std::make_shared<Shared>())
{
    // The lambda copies the shared pointer and does not capture `this`, as the thread may outlive
    // the object.
    std::thread(
        [shared = m_shared, &input]
        {
            std::string line;
            while (std::getline(input, line))
            {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                // Taken after getline() has returned, so a blocked read does not hold up next().
                const std::lock_guard<std::mutex> lock(shared->mutex);
                shared->lines.push_back(std::move(line));
                shared->changed.notify_all();
            }
            const std::lock_guard<std::mutex> lock(shared->mutex);
            shared->ended = true;
            shared->changed.notify_all();
        })
        .detach();
}

std::optional<std::string> InputLines::next(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    // The predicate ignores `ended`: returning at once after the end of input would make a polling
    // caller spin.
    m_shared->changed.wait_for(lock, timeout, [this] { return !m_shared->lines.empty(); });
    if (m_shared->lines.empty())
        return std::nullopt;
    std::string line = std::move(m_shared->lines.front());
    m_shared->lines.pop_front();
    return line;
}

bool InputLines::ended() const
{
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->ended && m_shared->lines.empty();
}

} // namespace korvalith::tool
