#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * A thread that runs one body until it is asked to stop: it starts in the constructor, and the
 * destructor sets the stop flag and joins it.
 *
 * The body gets the stop flag and is expected to return soon after it is set. An owner declares
 * this member last, so that the thread starts once everything it uses is built and is gone before
 * any of that goes.
 */
class StoppableThread
{
public:
    using Body = std::function<void(const std::atomic<bool>& stopRequested)>;

    /** Starts the thread; throws std::system_error if it cannot. */
    explicit StoppableThread(Body body);

    /** stop(). */
    ~StoppableThread();

    StoppableThread(const StoppableThread&) = delete;
    StoppableThread& operator=(const StoppableThread&) = delete;

    /** Sets the stop flag and waits until the body has returned; again, it does nothing. */
    void stop();

private:
    std::atomic<bool> m_stopRequested{false};
    const Body m_body;
    std::thread m_thread;
};

} // namespace nx::vms_server_plugins::analytics::sample
