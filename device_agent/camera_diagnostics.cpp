/*
 * Turns one camera's faults into diagnostic events for the sink. A reporting method gives m_limit
 * the kind, a detail where there is one and the time, and an event that comes back goes straight
 * through send(), which adds the texts. What the limit holds back comes out later through
 * sendDue(). Two flags make a lack of video or of a socket count once per episode, while lost
 * packets count line by line.
 */
#include "camera_diagnostics.h"

#include <protocol/diagnostic_captions.h>
#include <protocol/log_labels.h>
#include <translation/log_quote.h>

namespace nx::vms_server_plugins::analytics::sample {

namespace {

using Level = DiagnosticSink::Level;

/** By kind, in the order of CameraDiagnostics::Kind. */
constexpr DiagnosticKindText kKindTexts[] = {
    {Level::warning, "Messages dropped: no video"},
    {Level::warning, kPacketsLostCaption},
    {Level::error, "Camera agent has no socket"},
    {Level::info, "Camera agent has its socket again"},
};

constexpr std::string_view kCutMark = " ...";

bool isContinuation(char c)
{
    // UTF-8 bytes after a character's first have the form 10xxxxxx: in C3 A9, A9 passes the test
    // and C3 does not.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

/** The reason as the log quotes it, cut before a character so that it takes at most the bound. */
std::string boundedReason(std::string_view reason)
{
    // The bound applies to the quoted text, so quoting comes before measuring.
    std::string quoted = quoteForLog(reason);
    if (quoted.size() <= CameraDiagnostics::kMaxReasonBytes)
        return quoted;
    // Room for the mark is set aside first: 256 - 4 = 252. If byte 252 continues a character that
    // began at 251, the cut moves back to 251 and the result takes 255 bytes.
    std::size_t end = CameraDiagnostics::kMaxReasonBytes - kCutMark.size();
    while (end > 0 && isContinuation(quoted[end]))
        --end;
    quoted.resize(end);
    quoted += kCutMark;
    return quoted;
}

} // namespace

CameraDiagnostics::CameraDiagnostics(std::string cameraId, DiagnosticSink& sink):
    m_cameraId(std::move(cameraId)), m_sink(sink)
{
}

void CameraDiagnostics::messageWithoutVideoFrame(Clock::time_point now)
{
    if (m_withoutVideoFrame)
        return;
    // Set even when the limit holds the event back, so that further messages of the episode are
    // not counted; messageHandled() clears it.
    m_withoutVideoFrame = true;
    if (const auto event = m_limit.occurred(Kind::noVideoFrame, {}, now))
        send(*event);
}

void CameraDiagnostics::packetLost(std::string_view exceptionLine, Clock::time_point now)
{
    Detail detail;
    // The line is split at the first label, so a label repeated inside the reason stays there.
    // Without a label the whole line is the reason, and description() leaves the empty operation
    // out.
    const auto label = exceptionLine.find(kExceptionLabel);
    if (label == std::string_view::npos)
        detail.reason = boundedReason(exceptionLine);
    else
    {
        detail.operation = std::string(exceptionLine.substr(0, label));
        detail.reason = boundedReason(exceptionLine.substr(label + kExceptionLabel.size()));
    }
    if (const auto event = m_limit.occurred(Kind::packetsLost, std::move(detail), now))
        send(*event);
}

void CameraDiagnostics::socketUnavailable(std::string_view failure, Clock::time_point now)
{
    if (m_socketUnavailable)
        return;
    m_socketUnavailable = true;
    // Leading spaces would show inside the description's parentheses. A text of spaces alone
    // becomes empty, as npos must not reach remove_prefix().
    const auto text = failure.find_first_not_of(' ');
    failure.remove_prefix(text == std::string_view::npos ? failure.size() : text);
    if (const auto event = m_limit.occurred(Kind::socketUnavailable, {"", boundedReason(failure)}, now))
        send(*event);
}

void CameraDiagnostics::socketAvailable(Clock::time_point now)
{
    // Only the end of a reported episode is news; a first successful set-up sends nothing.
    if (!m_socketUnavailable)
        return;
    m_socketUnavailable = false;
    if (const auto event = m_limit.occurred(Kind::socketAvailable, {}, now))
        send(*event);
}

void CameraDiagnostics::sendDue(Clock::time_point now)
{
    for (const auto& event: m_limit.takeDue(now))
        send(event);
}

void CameraDiagnostics::send(const Limit::Event& event)
{
    // The kind is the index, so a new kind needs its row at the same place in kKindTexts;
    // Kind::count would be past the end.
    const DiagnosticKindText& text = kKindTexts[static_cast<std::size_t>(event.kind)];
    m_sink.pushDiagnosticEvent(text.level, text.caption, description(event));
}

std::string CameraDiagnostics::description(const Limit::Event& event) const
{
    const std::string camera = "camera " + m_cameraId;
    const std::string again = timesSinceLastNotice(event.count);
    switch (event.kind)
    {
        case Kind::noVideoFrame:
            return "Messages for " + camera + " arrive, but no video frame of the camera has reached the "
                "plugin yet, so they are dropped: their packets would have no time" + again
                + ". Check that the camera streams video to the server and that the plugin is enabled on "
                "its primary stream.";
        case Kind::packetsLost:
        {
            const std::string loss = (event.detail.operation.empty() ? "" : event.detail.operation + ": ")
                + event.detail.reason;
            // A count of 1 needs no mention of earlier notices; with 3, the text gives the total
            // and quotes one loss as the first.
            return (event.count == 1
                    ? "1 packet of " + camera + " lost: " + loss
                    : counted(event.count, "packet", "packets") + " of " + camera
                        + " lost since the last notice. The first: " + loss)
                + ". The appliance's messages do not have the form the plugin reads; `korvalith check` "
                "shows what it makes of a message.";
        }
        case Kind::socketUnavailable:
            return "The agent of " + camera + " cannot get its socket (" + event.detail.reason + ")" + again
                + ". It receives none of the camera's messages until it has it again, and tries every "
                "second. Where the reason is too many open files, raise the server process's limit of "
                "file descriptors (ulimit -n).";
        case Kind::socketAvailable:
            return "The agent of " + camera + " has its socket again and receives the camera's messages"
                + again + ".";
        case Kind::count:
            break;
    }
    return {};
}

} // namespace nx::vms_server_plugins::analytics::sample
