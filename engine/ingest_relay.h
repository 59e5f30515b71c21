#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include <device_agent/loopback_link.h>
#include <protocol/endpoints.h>

#include "relay_log.h"

namespace zmq { class socket_t; }

namespace nx::vms_server_plugins::analytics::sample {

class SocketBindings;

/** Gives the server time to deliver the engine settings that decide the first ingest binding. */
constexpr std::chrono::milliseconds kRelayStartDelay{5000};

/**
 * How long the relay waits before its first ingest binding, and where it republishes: the
 * product's are fixed, the tests choose their own.
 */
struct RelayOptions
{
    std::chrono::milliseconds startDelay = kRelayStartDelay;
    std::string loopbackEndpoint = kLoopbackEndpoint;
};

/**
 * The body of an engine's relay thread: receives every appliance message on the ingest port and
 * republishes it, unchanged, on the loopback endpoint for the device agents.
 *
 * It shares two atomics with the engine: the ingest port, which the server's settings may change at
 * any time (each new port adds a binding; 0 adds none), and the stop flag, looked at once per turn.
 * With the device agents it shares the link: its sockets live in the link's context, and it tells
 * the agents whether it holds the loopback endpoint.
 *
 * The loopback endpoint is bound at once; the ingest port after a start-up wait, so that the
 * server can deliver the setting first.
 */
class IngestRelay
{
public:
    IngestRelay(
        std::atomic<std::int32_t>& servicePort,
        const std::atomic<bool>& stopRequested,
        LoopbackLink& link,
        RelayLog log,
        RelayOptions options = {});

    /**
     * Runs until the stop flag is seen. Never throws: a ZeroMQ failure is logged as one line; a
     * failed bind is retried, a failure of one turn ends that turn, a failure to set the sockets up
     * ends the relay.
     */
    void run() noexcept;

private:
    /** The port of the first binding; 0 becomes the default, stored unless a setting came meanwhile. */
    std::int32_t takeFirstPort();

    void serve();

    /** Forwards at most one message; waits for one at most one poll timeout. */
    void forwardOne(zmq::socket_t& ingest, zmq::socket_t& loopback);

    void followPortChange(std::int32_t& boundPort, SocketBindings& ingestBindings);
    void followLoopbackBinding(const SocketBindings& loopbackBindings);

private:
    std::atomic<std::int32_t>& m_servicePort;
    const std::atomic<bool>& m_stopRequested;
    LoopbackLink& m_link;
    const RelayLog m_log;
    const RelayOptions m_options;
};

} // namespace nx::vms_server_plugins::analytics::sample
