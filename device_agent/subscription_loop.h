#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <loop_kit/failure_episode.h>
#include <loop_kit/log_sink.h>
#include <protocol/relay_bounds.h>
#include <translation/camera_readings.h>
#include <translation/camera_tracks.h>
#include <translation/translation_output.h>

#include "camera_diagnostics.h"
#include "loopback_link.h"
#include "exception_line_limit.h"
#include "packet_sink.h"

namespace zmq { class socket_t; }

namespace nx::vms_server_plugins::analytics::sample {

struct ZeromqFailure;

/** Follows the loop's name in the line that counts a camera's notice lines left out; then the count. */
inline constexpr std::string_view kLeftOutNoticeLinesLabel = " notice lines left out: ";

/** Bounds how late the agent's stop request is seen, and is the unit in which idle time is counted. */
constexpr std::chrono::milliseconds kSubscriptionPollTimeout = relay_bounds::kPollTimeout;

/**
 * Polls in a row without a handled message after which the camera gets a new track base: after a
 * quiet spell, new objects start new tracks on the server even where the appliance reuses their
 * track ids.
 */
constexpr std::int32_t kIdlePollsBeforeNewTrackBase = 31;

/** How long one poll waits: the tests choose their own. */
struct SubscriptionOptions
{
    std::chrono::milliseconds pollTimeout = kSubscriptionPollTimeout;
};

/**
 * The body of a device agent's subscription thread: takes the camera's messages from the engine's
 * in-process endpoint and hands each one, once the camera has sent a video frame, to
 * handleMessage(), then writes the lines and pushes the packets that come back. What the server's
 * users should know of (messages without video, lost packets, the socket lost and regained) it
 * tells the camera's diagnostics.
 *
 * Its socket lives in the link's context and connects to the link's endpoint at once, whether or
 * not the engine's relay has bound it yet.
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
     * Runs until the stop flag is seen, then closes the socket. Never throws: after a ZeroMQ
     * failure the subscription is set up again about a second later; a run of failures is logged
     * when it starts and when it is over (FailureEpisode).
     */
    void run() noexcept;

private:
    /** One life of the socket: from its creation to the stop request or a failure. */
    void subscribeAndServe();

    /** Handles at most one message; waits for one at most one poll timeout. */
    void servePass(zmq::socket_t& socket);

    void deliver(TranslationOutput output);

    /**
     * An exception line or a notice: at most kExceptionLinesPerSecond of each kind a second; the
     * others are counted (ExceptionLineLimit), each kind apart, as only exception lines tell of
     * losses.
     */
    void printLimited(ExceptionLineLimit& limit, std::string_view leftOutLabel, std::string_view text);

    /**
     * Writes how many lines of a kind were left out, unless none: at each pass the count of a
     * second that is over, so that it comes within about a second; at the end all of it.
     */
    void printLeftOut(std::string_view label, std::size_t count);

    void countIdlePoll();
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
    ExceptionLineLimit m_exceptionLines;
    ExceptionLineLimit m_noticeLines;
    FailureEpisode m_setUpFailures;
};

} // namespace nx::vms_server_plugins::analytics::sample
