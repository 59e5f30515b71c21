#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <loop_kit/environment.h>
#include <loop_kit/failure_episode.h>
#include <loop_kit/stop_signal.h>
#include <protocol/camera_id_check.h>
#include <protocol/endpoints.h>
#include <relay_link/diagnostic_sink.h>
#include <relay_link/relay_link.h>

#include "engine_diagnostics.h"
#include "ingest_access.h"
#include "ingest_guard.h"
#include "outside_publisher.h"
#include "relay_log.h"

namespace zmq { class socket_t; }

namespace nx::vms_server_plugins::analytics::sample {

class SocketBindings;

/** Gives the server time to deliver the engine settings that decide the first ingest binding. */
constexpr std::chrono::milliseconds kRelayStartDelay{5000};

/**
 * How long the relay waits before its first ingest binding, and where outside subscribers find
 * its messages: the product's are fixed, the tests choose their own.
 */
struct RelayOptions
{
    std::chrono::milliseconds startDelay = kRelayStartDelay;
    std::string loopbackEndpoint = kLoopbackEndpoint;
    IngestBounds ingestBounds;
};

/**
 * The body of an engine's relay thread: receives every appliance message on the ingest port and
 * republishes it, unchanged, to the device agents on the link's in-process endpoint and, from a
 * publisher in a context of its own (OutsidePublisher), on the loopback endpoint for subscribers
 * outside the plugin (`korvalith tap`).
 *
 * It shares the ingest port with the engine, which the server's settings may change at any time
 * (each new port adds a binding; 0 adds none), and the stop signal of its thread: a stop ends its
 * start-up wait, its pause before a retry and its poll at once (its own wake, from the link's
 * WakePublisher, reaches the poll), or within ServeCadence::kBusyInterval while messages come back
 * to back. It reads the time and waits through its Environment. It reads
 * who may feed the cameras from the engine's access settings, which its IngestGuard
 * enforces on the ingest socket (a change binds the ingest port again).
 * With the device agents it shares the link, in whose context its sockets live.
 *
 * Both publishing endpoints are bound at once; the ingest port after a start-up wait, so that the
 * server can deliver the setting first. The cameras need only the in-process one: while the
 * loopback endpoint cannot be bound, only outside subscribers go without.
 *
 * What the server's users should know of it tells the engine's diagnostics: the ports that cannot
 * be bound, and the messages that reach none of the engine's cameras because they nearly name
 * one (CameraIdCheck, against the cameras registered in the link) or cannot name any, and the
 * messages it drops for a camera whose queue is full. Messages for other servers' cameras, the
 * drops and the outside subscribers it refuses it counts in its log, once a minute.
 */
class IngestRelay
{
public:
    IngestRelay(
        std::atomic<std::int32_t>& servicePort,
        StopSignal& stop,
        Environment& environment,
        RelayLink& link,
        const IngestAccessSettings& access,
        RelayLog log,
        DiagnosticSink& diagnostics,
        RelayOptions options = {});

    /**
     * Runs until the stop is asked for. Never throws, and never ends before: every step that fails
     * is tried again about once a second, a set-up step (FailureEpisode) and a bind
     * (SocketBindings) with a line when it starts failing and one when it works again, a failed
     * turn with a line each time.
     */
    void run() noexcept;

private:
    /** The port of the first binding; 0 becomes the default, stored unless a setting came meanwhile. */
    std::int32_t takeFirstPort();

    void serve();

    /**
     * Runs a set-up step until it succeeds: its result, or nothing once the stop is asked for
     * before it has.
     */
    template<typename Step>
    auto untilDone(Step&& step) -> std::optional<decltype(step())>;

    zmq::socket_t publisher();
    zmq::socket_t ingestSubscriber();

    /** The relay's sockets beside its message path, which a ServeCadence has it take in. */
    struct SideSockets
    {
        zmq::socket_t& wake;
        IngestGuard& guard;
        OutsidePublisher& outside;
        WakePublisher& wakes;
    };

    /**
     * Forwards at most one message. Where the side sockets are due, takes them in too and waits
     * for one at most one poll timeout; else waits for the message alone, until nextDue. Whether
     * it forwarded one.
     */
    bool forwardOne(zmq::socket_t& ingest, zmq::socket_t& publisher, const SideSockets& sides,
        bool sidesDue, std::chrono::steady_clock::time_point nextDue);

    /**
     * A turn that takes in the sockets beside the message path: polls them with the ingest socket,
     * serves what they show and takes the next message into `message` if one came: whether it
     * did. Throws ZeromqFailure.
     */
    bool serveSides(
        zmq::socket_t& ingest, zmq::socket_t& publisher, const SideSockets& sides, zmq::message_t& message);

    /** A socket that hears the relay's own wake, which a stop request sends it. */
    zmq::socket_t wakeSubscriber(const std::string& topic);

    /** Waits before the next attempt of a failed step: whether to try again (no stop came). */
    bool pauseBeforeRetry();

    /** Sets CURVE anew and binds the ingest port again when the access settings have moved. */
    void followAccessChange(zmq::socket_t& ingest, IngestGuard& guard, SocketBindings& ingestBindings);

    void followPortChange(std::int32_t& boundPort, SocketBindings& ingestBindings);

    /** Judges a forwarded message by its start, for the diagnostics: no parse. */
    void checkCamera(std::string_view message);

    /** The diagnostic events whose minute is over, and the lines of the minute's counts. */
    void reportDue(std::chrono::steady_clock::time_point now, OutsidePublisher& outside);
    void logOtherCameras();
    void logQueueDrops();

private:
    std::atomic<std::int32_t>& m_servicePort;
    StopSignal& m_stop;
    Environment& m_environment;
    RelayLink& m_link;
    const IngestAccessSettings& m_access;
    const RelayLog m_log;
    const RelayOptions m_options;
    FailureEpisode m_setUpFailures;
    DiagnosticSink& m_diagnosticSink; //< The ingest guard's events go straight to it.
    EngineDiagnostics m_diagnostics;
    CameraIdCheck m_cameraCheck;
    std::uint64_t m_camerasVersion = 0;
    std::chrono::steady_clock::time_point m_nextOtherCamerasLine;
};

} // namespace nx::vms_server_plugins::analytics::sample
