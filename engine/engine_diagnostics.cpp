/*
 * Turns the faults the relay reports into worded events for the sink. A report packs its strings
 * into a Detail and goes with its kind through the rate limit, which either hands back an event to
 * send now or keeps the count until sendDue() collects it. Messages dropped at a full queue take a
 * second path, limited per camera and worded apart. Nothing here locks or reads a clock, so the
 * calls belong on one thread.
 */
#include "engine_diagnostics.h"

#include <protocol/endpoints.h>
#include <protocol/zeromq_filter.h>

namespace nx::vms_server_plugins::analytics::sample {

namespace {

using Level = DiagnosticSink::Level;

/** By kind, in the order of EngineDiagnostics::Kind. */
constexpr DiagnosticKindText kKindTexts[] = {
    {Level::error, "Ingest port cannot be bound"},
    {Level::info, "Ingest port bound"},
    {Level::warning, "Loopback endpoint cannot be bound"},
    {Level::warning, "Camera id nearly matches"},
    {Level::warning, "Messages no camera can take"},
};

// Outside the table because queue drops have no Kind: they come from m_queueDrops, not from
// m_limit.
constexpr DiagnosticKindText kQueueFullText{Level::warning, "Messages dropped: queue full"};

} // namespace

void EngineDiagnostics::ingestUnbound(const std::string& endpoint, std::string reason, Clock::time_point now)
{
    // description() reads the port number back out of the endpoint, so the endpoint has to go
    // first and the reason second.
    occurred(Kind::ingestUnbound, {endpoint, std::move(reason), {}}, now);
}

void EngineDiagnostics::ingestBound(const std::string& endpoint, Clock::time_point now)
{
    occurred(Kind::ingestBound, {endpoint, {}, {}}, now);
}

void EngineDiagnostics::loopbackUnbound(const std::string& endpoint, std::string reason, Clock::time_point now)
{
    occurred(Kind::loopbackUnbound, {endpoint, std::move(reason), {}}, now);
}

void EngineDiagnostics::nearMiss(const NearMiss& nearMiss, Clock::time_point now)
{
    // The id itself as the camera's: what is off lies before it, and the event says so.
    const std::string how = nearMiss.exactId()
        ? "the message does not begin with " + std::string(kZeromqFilterStart)
        : "the id differs from this server's camera " + nearMiss.cameraId;
    // The order matters to description(): the id as sent, the id the appliance should send, then
    // the explanation.
    occurred(Kind::nearMiss, {nearMiss.sentId, nearMiss.cameraId, how + " (" + nearMiss.differences() + ")"}, now);
}

void EngineDiagnostics::noCamera(std::string_view message, Clock::time_point now)
{
    // A message of 60 bytes shows its first 48 and "..."; one of exactly 48 is shown whole,
    // without the dots.
    const bool cut = message.size() > kShownStartBytes;
    // The two excerpts have their own bounds, so a huge message is neither copied nor scanned
    // whole.
    occurred(Kind::noCamera,
        {shownBytes(message.substr(0, kShownStartBytes)) + (cut ? "..." : ""),
            bytesBeforeBrace(message.substr(0, CameraIdCheck::kScannedBytes)), {}},
        now);
}

void EngineDiagnostics::queueFull(std::string_view cameraId, Clock::time_point now)
{
    if (const auto drops = m_queueDrops.dropped(cameraId, now))
        sendQueueFull(*drops);
}

void EngineDiagnostics::sendDue(Clock::time_point now)
{
    // The two limits are emptied separately. Without this call a count held back would wait for
    // the next fault of its kind.
    for (const auto& event: m_limit.takeDue(now))
        send(event);
    for (const auto& drops: m_queueDrops.takeDue(now))
        sendQueueFull(drops);
}

void EngineDiagnostics::sendQueueDropsLeft(Clock::time_point now)
{
    // Asking as of one interval ahead makes each camera's wait look finished: at a stop 30 seconds
    // after a notice, the drops counted since then still go out.
    for (const auto& drops: m_queueDrops.takeDue(now + Limit::kInterval))
        sendQueueFull(drops);
}

void EngineDiagnostics::sendQueueFull(const QueueDrops::Drops& drops)
{
    // The count first, in plain digits: what a reader of the server's events adds up.
    m_sink.pushDiagnosticEvent(kQueueFullText.level, kQueueFullText.caption,
        counted(drops.count, "message", "messages") + " for camera {" + drops.cameraId + "} "
            + (drops.count == 1 ? "was" : "were") + " dropped" + (drops.count == 1 ? "" : " since the last notice")
            + ": the camera's queue was full, its agent taking the messages more slowly than the appliances "
            "send them. The other cameras are not held up. Send the camera fewer or smaller messages, or give "
            "the server more processor time.");
}

void EngineDiagnostics::occurred(Kind kind, Detail detail, Clock::time_point now)
{
    if (const auto event = m_limit.occurred(kind, std::move(detail), now))
        send(*event);
}

void EngineDiagnostics::send(const Limit::Event& event)
{
    // The kind is the index, so a new Kind needs its row at the same place in kKindTexts and a
    // case in description(). Kind::count has no row and must not get here.
    const DiagnosticKindText& text = kKindTexts[static_cast<std::size_t>(event.kind)];
    m_sink.pushDiagnosticEvent(text.level, text.caption, description(event));
}

std::string EngineDiagnostics::description(const Limit::Event& event)
{
    const Detail& detail = event.detail;
    // This text has to end just where the id begins: the near miss wording adds only the id and a
    // closing quote to it.
    const std::string start(kZeromqFilterStart);
    switch (event.kind)
    {
        case Kind::ingestUnbound:
            return "The engine cannot listen for the appliances on port " + std::to_string(portOf(detail.first))
                + " (" + detail.first + "): " + detail.second + timesSinceLastNotice(event.count)
                + ". No appliance message reaches the cameras until it can; it tries again every second. "
                "Free the port, or give the engine another Service Port in its settings.";
        case Kind::ingestBound:
            return "The engine listens for the appliances on port " + std::to_string(portOf(detail.first))
                + " (" + detail.first + ") again" + timesSinceLastNotice(event.count) + ".";
        case Kind::loopbackUnbound:
            return "The engine cannot listen on " + detail.first + ": " + detail.second
                + timesSinceLastNotice(event.count) + ". The cameras are served, but outside "
                "subscribers (korvalith tap) get nothing. Another process holds the port, or the server may "
                "not bind ports below 1024; the engine tries again every second.";
        case Kind::nearMiss:
            // The count covers the messages this event stands for, while the ids come from a
            // single Detail.
            return counted(event.count, "message", "messages") + " for camera id \"" + detail.first
                + "\" reached no camera: " + detail.third + ". The appliance must begin each message with " + start
                + detail.second + "\", byte for byte.";
        case Kind::noCamera:
            return counted(event.count, "message", "messages") + " reached no camera: " + (event.count == 1 ? "it does" : "they do") + " not begin with "
                + start + ". The first began \"" + detail.first + "\""
                + (detail.second.empty() ? "" : ", with " + detail.second) + ". Each message must begin with " + start
                + " followed by the camera id as the server has it without braces, with no blanks, src_uuid "
                "the first member.";
        // Not a fault but the number of kinds, which sizes the limit; it is listed so that the
        // switch names each enumerator.
        case Kind::count:
            break;
    }
    return {};
}

} // namespace nx::vms_server_plugins::analytics::sample
