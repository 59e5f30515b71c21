#include "subscription_loop.h"

#include <cerrno>
#include <exception>
#include <utility>

#include <zmq.hpp>

#include <loop_kit/descriptor_headroom.h>
#include <loop_kit/wake_publisher.h>
#include <loop_kit/zeromq_failure.h>

namespace nx::vms_server_plugins::analytics::sample {

namespace {

/** The socket's mailbox: an in-process connection takes no descriptor. */
constexpr int kDescriptorsPerSubscription = 1;

/**
 * Descriptors left free beyond an agent's own: for the connections of agents that have just
 * made their sockets (ZeroMQ connects them a moment later), the log and the rest of the process.
 */
constexpr int kDescriptorReserve = 16;

} // namespace

SubscriptionLoop::SubscriptionLoop(
    RelayLink& link, std::string filter, CameraCore& camera, Environment& environment)
    :
    m_link(link),
    m_filter(std::move(filter)),
    m_camera(camera),
    m_environment(environment)
{
}

void SubscriptionLoop::run(StopSignal& stop) noexcept
{
    m_camera.started();
    while (!stop.requested())
    {
        try
        {
            subscribeAndServe(stop);
        }
        catch (const ZeromqFailure& failure)
        {
            m_camera.subscriptionFailed(failure, m_environment.now());
        }
        catch (const std::exception& e)
        {
            m_camera.loopFailed(e.what());
        }
        if (!stop.requested())
            (void) m_environment.pause(m_environment.now() + kSubscriptionRetryPause, stop);
    }
    m_camera.ended();
}

void SubscriptionLoop::subscribeAndServe(StopSignal& stop)
{
    // The socket takes one descriptor, for its mailbox: without room for it and the reserve the
    // agent waits, rather than take the last ones. Running out is an error like any other.
    zmq::socket_t socket = zeromqStep(" socket error",
        [&]
        {
            if (!hasDescriptorHeadroom(kDescriptorsPerSubscription + kDescriptorReserve))
                throw zmq::error_t(EMFILE);
            return zmq::socket_t(m_link.context(), zmq::socket_type::sub);
        });
    zeromqStep(" socket option error",
        [&]
        {
            socket.set(zmq::sockopt::linger, relay_bounds::kLinger);
            socket.set(zmq::sockopt::rcvhwm, relay_bounds::kAgentReceiveHighWaterMark);
        });

    // The engine's relay need not have bound the endpoint yet: ZeroMQ joins the two when it does.
    // The same socket hears its wake, which ends its poll at the stop request.
    WakePublisher& wakes = m_link.wakes();
    const std::string wakeTopic = wakes.newTopic();
    zeromqStep(" connect error",
        [&]
        {
            socket.connect(m_link.endpoint());
            socket.connect(wakes.endpoint());
        });
    zeromqStep(" subscribe error",
        [&]
        {
            socket.set(zmq::sockopt::subscribe, m_filter);
            socket.set(zmq::sockopt::subscribe, wakeTopic);
        });
    const StopSignal::Wake wake(stop, [&wakes, &wakeTopic] { wakes.wake(wakeTopic); });
    m_camera.subscribed(m_environment.now());

    while (!stop.requested())
        servePass(socket);
}

void SubscriptionLoop::servePass(zmq::socket_t& socket)
{
    const auto now = m_environment.now();
    m_camera.passStarted(now);

    zmq::message_t message;
    const bool received = zeromqStep(" recv error",
        [&] { return m_environment.receive(socket, message, now + kSubscriptionPollTimeout); });
    if (!received)
    {
        m_camera.pollTimedOut();
        return;
    }

    // A wake is no message of the camera's: the loop looks at its stop next.
    if (!WakePublisher::isWake(message.to_string_view()))
        m_camera.messageArrived(message.to_string_view(), m_environment.now());
}

} // namespace nx::vms_server_plugins::analytics::sample
