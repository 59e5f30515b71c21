#pragma once

#include <functional>
#include <thread>

#include "stop_signal.h"

namespace nx::vms_server_plugins::analytics::sample {

/**
 * A thread that runs one body until it is asked to stop: it starts in the constructor, and the
 * destructor sets the stop flag and joins it.
 *
 * The body gets the stop signal and is expected to return soon after the stop is asked for: a
 * loop that waits through its Environment is woken by it at once. An owner declares
 * this member last, so that the thread starts once everything it uses is built and is gone before
 * any of that goes.
 */
class StoppableThread
{
public:
    /** A body that only looks at the flag or waits on it may take it as `const StopSignal&`. */
    using Body = std::function<void(StopSignal& stop)>;

    /** Starts the thread; throws std::system_error if it cannot. */
    explicit StoppableThread(Body body);

    /** stop(). */
    ~StoppableThread();

    StoppableThread(const StoppableThread&) = delete;
    StoppableThread& operator=(const StoppableThread&) = delete;

    /** Asks for the stop and waits until the body has returned; again, it does nothing. */
    void stop();

private:
    StopSignal m_stop;
    const Body m_body;
    std::thread m_thread;
};

} // namespace nx::vms_server_plugins::analytics::sample
