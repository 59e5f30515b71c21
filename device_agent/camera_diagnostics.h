#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include <loop_kit/diagnostic_limit.h>
#include <relay_link/diagnostic_sink.h>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The diagnostic events of one camera, which its subscription loop reports as it meets their
 * faults: messages dropped because no video frame has come, packets lost, the socket lost and
 * regained. Each kind goes out at most once a minute (DiagnosticLimit), standing for what it
 * counts since its last event; the loop calls sendDue() at each pass, so that such a count
 * follows within about a second once the minute is over.
 *
 * For the subscription thread alone; the caller passes the time.
 */
class CameraDiagnostics
{
public:
    using Clock = std::chrono::steady_clock;

    /** Bytes of the first loss's reason that its event quotes at most. */
    static constexpr std::size_t kMaxReasonBytes = 256;

    /** `cameraId` as the server gave it; the sink must outlive this. */
    CameraDiagnostics(std::string cameraId, DiagnosticSink& sink);

    /** A message dropped for lack of a video frame: the first of an episode counts. */
    void messageWithoutVideoFrame(Clock::time_point now);

    /** A message handed on: an episode without video frames, if any, is over. */
    void messageHandled() { m_withoutVideoFrame = false; }

    /** One exception line of the camera: "<operation> exception: <reason>", as the log has it. */
    void packetLost(std::string_view exceptionLine, Clock::time_point now);

    /**
     * The subscription cannot be set up or served (the failure as its log line tells it): one
     * event per episode, which ends with socketAvailable().
     */
    void socketUnavailable(std::string_view failure, Clock::time_point now);

    /** The socket is had again after socketUnavailable(). */
    void socketAvailable(Clock::time_point now);

    void sendDue(Clock::time_point now);

private:
    enum class Kind { noVideoFrame, packetsLost, socketUnavailable, socketAvailable, count };

    /** The loss's operation and reason, or the socket's failure. */
    struct Detail
    {
        std::string operation;
        std::string reason;
    };

    using Limit = DiagnosticLimit<Kind, static_cast<std::size_t>(Kind::count), Detail>;

    void send(const Limit::Event& event);
    std::string description(const Limit::Event& event) const;

private:
    const std::string m_cameraId;
    DiagnosticSink& m_sink;
    Limit m_limit;
    bool m_withoutVideoFrame = false;
    bool m_socketUnavailable = false;
};

} // namespace nx::vms_server_plugins::analytics::sample
