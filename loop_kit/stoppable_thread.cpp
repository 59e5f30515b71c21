/*
 * Ties a thread's life to its object: stop() sets the signal, then joins.
 */
#include "stoppable_thread.h"

#include <utility>

namespace nx::vms_server_plugins::analytics::sample {

// m_stop and m_body are declared before m_thread, so they exist when it starts.
StoppableThread::StoppableThread(Body body):
    m_body(std::move(body)),
    m_thread([this] { m_body(m_stop); })
{
}

StoppableThread::~StoppableThread()
{
    stop();
}

void StoppableThread::stop()
{
    m_stop.request();
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace nx::vms_server_plugins::analytics::sample
