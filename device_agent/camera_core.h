#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <loop_kit/failure_episode.h>
#include <protocol/device_settings.h>
#include <translation/camera_tracks.h>
#include <translation/translation_output.h>

#include "camera_diagnostics.h"
#include "camera_output.h"
#include "exception_line_limit.h"

namespace nx::vms_server_plugins::analytics::sample {

struct ZeromqFailure;

/**
 * Polls in a row without a handled message after which the camera gets a new track base: after a
 * quiet spell, new objects start new tracks on the server even where the appliance reuses their
 * track ids.
 */
constexpr std::int32_t kIdlePollsBeforeNewTrackBase = 31;

/**
 * One camera, as its messages meet it: its settings and the time of its latest video frame, its
 * tracks, its diagnostics and its limits of exception lines and of notices. It is told that a message arrived, that
 * a poll passed without one, or how its socket fares, each at a time that the caller gives, and
 * writes what comes of it, packets, log lines and diagnostic events, to its one output.
 *
 * The settings are one immutable value, which a server thread swaps in whole (setSettings()) and
 * which each message reads once, with the frame time, so that all of a message's packets agree.
 * Those two are all that other threads touch; everything else is for the camera's subscription
 * thread alone, so one camera's traffic never touches another's.
 */
class CameraCore
{
public:
    using Clock = std::chrono::steady_clock;

    /** `cameraId` as the server gave it; the output must outlive this. */
    CameraCore(std::string cameraId, CameraTracks tracks, CameraOutput& output);

    // Any thread.

    /** The settings in effect: the agent's own (DeviceSettings) until the first delivery. */
    DeviceSettings settings() const;
    void setSettings(const DeviceSettings& settings);

    /** A video frame of the camera: its time, which the time correction in effect moves. */
    void videoFrameArrived(std::int64_t timestampUs);

    /** The corrected time of the latest video frame; 0 before the first. */
    std::int64_t frameTimestampUs() const { return m_frameTimestampUs.load(); }

    // The subscription thread.

    /** The loop starts: its first line. */
    void started() noexcept;

    /**
     * At each pass before the wait: the counts of exception lines and notices left out in a second
     * that is over, and the diagnostic events whose minute is over.
     */
    void passStarted(Clock::time_point now);

    /**
     * A message of the camera, handled unless no video frame has come yet. A failure of the
     * output is the loop's exception line, and the rest of the message is lost.
     */
    void messageArrived(std::string_view text, Clock::time_point now);

    /** A poll timeout passed without a message: the idle spell goes on. */
    void pollTimedOut();

    /** Setting up or serving the subscription failed; the loop tries again. */
    void subscriptionFailed(const ZeromqFailure& failure, Clock::time_point now) noexcept;

    /** Any other failure of the loop, told as the loop's exception line. */
    void loopFailed(std::string_view what) noexcept;

    /** The subscription is set up. */
    void subscribed(Clock::time_point now);

    /** The loop ends: the exception lines and notices left out so far, then its last line. */
    void ended() noexcept;

private:
    void deliver(TranslationOutput output, Clock::time_point now);

    /**
     * An exception line or a notice: at most kExceptionLinesPerSecond of each kind a second; the
     * others are counted (ExceptionLineLimit), each kind apart, as only exception lines tell of
     * losses.
     */
    void printLimited(
        ExceptionLineLimit& limit, std::string_view leftOutLabel, std::string_view text, Clock::time_point now);

    /** How many lines of a kind were left out, unless none. */
    void printLeftOut(std::string_view label, std::size_t count);
    void logLine(std::string_view label, std::string_view value = {}) noexcept;

private:
    CameraOutput& m_output;
    std::shared_ptr<const DeviceSettings> m_settings; //< Through std::atomic_load and _store only.
    std::atomic<std::int64_t> m_frameTimestampUs{0};

    CameraTracks m_tracks;
    CameraDiagnostics m_diagnostics;
    ExceptionLineLimit m_exceptionLines;
    ExceptionLineLimit m_noticeLines;
    FailureEpisode m_setUpFailures;
    std::int32_t m_idlePollCount = 0;
};

} // namespace nx::vms_server_plugins::analytics::sample
