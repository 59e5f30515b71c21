#pragma once

#include <chrono>
#include <string>

#include <loop_kit/environment.h>
#include <loop_kit/stop_signal.h>
#include <protocol/relay_bounds.h>
#include <relay_link/relay_link.h>

#include "camera_core.h"

namespace zmq { class socket_t; }

namespace nx::vms_server_plugins::analytics::sample {

/** Bounds how long a poll waits without a message, and is the unit in which idle time is counted. */
constexpr std::chrono::milliseconds kSubscriptionPollTimeout = relay_bounds::kPollTimeout;

/** How long the loop waits before it sets up its subscription again after a ZeroMQ failure. */
constexpr std::chrono::milliseconds kSubscriptionRetryPause{1000};

/**
 * The body of a device agent's subscription thread: takes the camera's messages from the engine's
 * in-process endpoint and tells its camera of each one, of each poll timeout and of how its
 * socket fares (CameraCore); the camera does the rest.
 *
 * Its socket lives in the link's context and connects to the link's endpoint at once, whether or
 * not the engine's relay has bound it yet. It reads the time and waits through its environment;
 * its socket also hears its wake from the link (WakePublisher), so that a stop request ends its
 * poll at once, as a message would.
 */
class SubscriptionLoop
{
public:
    /** `filter` is the camera's (makeZeromqFilter()); all of these must outlive the loop. */
    SubscriptionLoop(RelayLink& link, std::string filter, CameraCore& camera, Environment& environment);

    /**
     * Runs until the stop is asked for, then closes the socket. Never throws: after a ZeroMQ
     * failure the subscription is set up again a retry pause later; the camera tells a run of
     * failures when it starts and when it is over.
     */
    void run(StopSignal& stop) noexcept;

private:
    /** One life of the socket: from its creation to the stop request or a failure. */
    void subscribeAndServe(StopSignal& stop);

    /** Tells the camera of at most one message, or of one poll timeout. */
    void servePass(zmq::socket_t& socket);

private:
    RelayLink& m_link;
    const std::string m_filter;
    CameraCore& m_camera;
    Environment& m_environment;
};

} // namespace nx::vms_server_plugins::analytics::sample
