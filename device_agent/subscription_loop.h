#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <protocol/endpoints.h>
#include <translation/camera_readings.h>
#include <translation/camera_tracks.h>
#include <translation/translation_output.h>

#include "camera_diagnostics.h"
#include "log_sink.h"
#include "loopback_link.h"
#include "packet_sink.h"

namespace zmq { class socket_t; }

namespace nx::vms_server_plugins::analytics::sample {

struct ZeromqFailure;

/** Bounds how late the agent's stop request is seen, and is the unit in which idle time is counted. */
constexpr std::chrono::milliseconds kSubscriptionPollTimeout{1000};

/**
 * Polls in a row without a handled message after which the camera gets a new track base: after a
 * quiet spell, new objects start new tracks on the server even where the appliance reuses their
 * track ids.
 */
constexpr std::int32_t kIdlePollsBeforeNewTrackBase = 31;

/** Pause before a subscription that ZeroMQ failed is set up again: a passing fault must not spin. */
constexpr std::chrono::milliseconds kSubscriptionRestartDelay{1000};

/**
 * Messages that the agent's socket queues before ZeroMQ stops reading from the engine; with as
 * many queued by the engine for the camera, a camera holds at most 256 of the largest messages.
 */
constexpr int kSubscriptionReceiveHighWaterMark = 128;

/** Where the loop subscribes and how long one poll waits: the tests choose their own. */
struct SubscriptionOptions
{
    std::string endpoint = kLoopbackEndpoint;
    std::chrono::milliseconds pollTimeout = kSubscriptionPollTimeout;
};

/**
 * The body of a device agent's subscription thread: takes the camera's messages from the engine's
 * loopback endpoint and hands each one, once the camera has sent a video frame, to handleMessage(),
 * then writes the lines and pushes the packets that come back. What the server's users should
 * know of (messages without video, lost packets) it tells the camera's diagnostics.
 *
 * Its socket lives in the link's context, and connects only once the link says that the engine
 * holds the endpoint; until then the loop waits, with one log line.
 *
 * Everything it shares with other threads is the stop flag and what the readings read; the
 * camera's tracks and the idle count are its own, so that one camera's traffic neither delays nor
 * hastens another camera's new track base.
 */
class SubscriptionLoop
{
public:
    SubscriptionLoop(
        std::string filter,
        const std::atomic<bool>& stopRequested,
        LoopbackLink& link,
        const CameraReadings& readings,
        CameraTracks tracks,
        PacketSink& packets,
        LogSink& log,
        CameraDiagnostics& diagnostics,
        SubscriptionOptions options = {});

    /**
     * Runs until the stop flag is seen, then closes the socket. Never throws: a
     * ZeroMQ failure is logged as one line, and the subscription is set up again about a second
     * later.
     */
    void run() noexcept;

private:
    /** One life of the socket: from its creation to the stop request or a failure. */
    void subscribeAndServe();

    /** Handles at most one message; waits for one at most one poll timeout. */
    void servePass(zmq::socket_t& socket);

    void deliver(TranslationOutput output);

    /** Returns once the engine holds the endpoint or the stop flag is set. */
    void waitForEndpoint();

    void countIdlePoll();
    void waitBeforeRestart() const;
    void logLine(std::string_view label, std::string_view value = {}) noexcept;
    void logLine(const ZeromqFailure& failure) noexcept;

private:
    const std::string m_filter;
    const std::atomic<bool>& m_stopRequested;
    LoopbackLink& m_link;
    const CameraReadings& m_readings;
    CameraTracks m_tracks;
    PacketSink& m_packets;
    LogSink& m_log;
    CameraDiagnostics& m_diagnostics;
    const SubscriptionOptions m_options;
    std::int32_t m_idlePollCount = 0;
};

} // namespace nx::vms_server_plugins::analytics::sample
