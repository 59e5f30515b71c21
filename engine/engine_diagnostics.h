#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <loop_kit/diagnostic_limit.h>
#include <protocol/camera_id_check.h>
#include <relay_link/diagnostic_sink.h>

#include "queue_drops.h"

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The diagnostic events of an engine, which its relay reports as it meets their faults: the
 * ingest port that cannot be bound and is bound again, the loopback endpoint that cannot be
 * bound, messages that nearly name one of the engine's cameras, and messages that no camera can
 * take, and the messages dropped for a camera whose queue is full (QueueDrops, per camera). Each
 * kind goes out at most once a minute (DiagnosticLimit), standing for what it counts since its
 * last event; the relay calls sendDue() at each turn.
 *
 * Messages for cameras that the engine does not have are no fault where appliances feed several
 * servers: they are only counted, for the relay's log.
 *
 * For the relay thread alone; the caller passes the time.
 */
class EngineDiagnostics
{
public:
    using Clock = std::chrono::steady_clock;

    /** Bytes of a message's start that the event of messages no camera can take shows. */
    static constexpr std::size_t kShownStartBytes = 48;

    /** The sink must outlive this. */
    explicit EngineDiagnostics(DiagnosticSink& sink): m_sink(sink) {}

    /** The ingest endpoint cannot be bound, for this reason ("Address already in use (98)"). */
    void ingestUnbound(const std::string& endpoint, std::string reason, Clock::time_point now);
    void ingestBound(const std::string& endpoint, Clock::time_point now);
    void loopbackUnbound(const std::string& endpoint, std::string reason, Clock::time_point now);

    void nearMiss(const NearMiss& nearMiss, Clock::time_point now);
    void noCamera(std::string_view message, Clock::time_point now);
    void otherCamera() { ++m_otherCameraMessages; }

    /** A message for this camera (its id as the message has it) dropped: the camera's queue is full. */
    void queueFull(std::string_view cameraId, Clock::time_point now);

    /** Each camera's messages dropped at a full queue since the last call, for the relay's log. */
    std::vector<QueueDrops::Drops> takeQueueDrops() { return m_queueDrops.takeSinceLastLine(); }

    /** The messages for other cameras since the last call. */
    std::size_t takeOtherCameraMessages() { return std::exchange(m_otherCameraMessages, 0); }

    void sendDue(Clock::time_point now);

    /** When the relay stops: each camera's drops not yet told, whatever its minute, so none is lost. */
    void sendQueueDropsLeft(Clock::time_point now);

private:
    enum class Kind { ingestUnbound, ingestBound, loopbackUnbound, nearMiss, noCamera, count };

    /** The endpoint and the failure, the ids of a near miss, or a message's start. */
    struct Detail
    {
        std::string first;
        std::string second;
        std::string third;
    };

    using Limit = DiagnosticLimit<Kind, static_cast<std::size_t>(Kind::count), Detail>;

    void occurred(Kind kind, Detail detail, Clock::time_point now);
    void send(const Limit::Event& event);
    static std::string description(const Limit::Event& event);
    void sendQueueFull(const QueueDrops::Drops& drops);

private:
    DiagnosticSink& m_sink;
    Limit m_limit;
    QueueDrops m_queueDrops;
    std::size_t m_otherCameraMessages = 0;
};

} // namespace nx::vms_server_plugins::analytics::sample
