#include "subscription_loop.h"

#include <cerrno>
#include <exception>
#include <string>
#include <utility>

#include <zmq.hpp>

#include <loop_kit/descriptor_headroom.h>
#include <loop_kit/retry_pause.h>
#include <loop_kit/zeromq_failure.h>
#include <protocol/log_labels.h>
#include <translation/loop_log_name.h>
#include <translation/message_handling.h>

namespace nx::vms_server_plugins::analytics::sample {

namespace {

using namespace std::chrono_literals;

/** The socket's mailbox: an in-process connection takes no descriptor. */
constexpr int kDescriptorsPerSubscription = 1;

/**
 * Descriptors left free beyond an agent's own: for the connections of agents that have just
 * made their sockets (ZeroMQ connects them a moment later), the log and the rest of the process.
 */
constexpr int kDescriptorReserve = 16;

} // namespace

SubscriptionLoop::SubscriptionLoop(
    std::string filter,
    const std::atomic<bool>& stopRequested,
    LoopbackLink& link,
    const CameraReadings& readings,
    CameraTracks tracks,
    PacketSink& packets,
    LogSink& log,
    CameraDiagnostics& diagnostics,
    SubscriptionOptions options)
    :
    m_filter(std::move(filter)),
    m_stopRequested(stopRequested),
    m_link(link),
    m_readings(readings),
    m_tracks(std::move(tracks)),
    m_packets(packets),
    m_log(log),
    m_diagnostics(diagnostics),
    m_options(std::move(options))
{
}

void SubscriptionLoop::run() noexcept
{
    logLine(" start!!");
    do
    {
        try
        {
            subscribeAndServe();
        }
        catch (const ZeromqFailure& failure)
        {
            logLine(failure);
        }
        catch (const std::exception& e)
        {
            logLine(kExceptionLabel, e.what());
        }
    } while (pauseBeforeRetry(m_stopRequested));
    try
    {
        printLeftOut(kLeftOutExceptionLinesLabel, m_exceptionLines.takeAllLeftOut());
        printLeftOut(kLeftOutNoticeLinesLabel, m_noticeLines.takeAllLeftOut());
    }
    catch (...)
    {
        // The count is lost with its line; the loop ends all the same.
    }
    logLine(" terminated!!");
}

void SubscriptionLoop::subscribeAndServe()
{
    // The socket takes one descriptor, for its mailbox: without room for it and the reserve the
    // agent waits, rather than take the last ones. Running out is an error like any other.
    zmq::socket_t socket = zeromqStep(" socket error",
        [&]
        {
            if (!hasDescriptorHeadroom(kDescriptorsPerSubscription + kDescriptorReserve))
                throw zmq::error_t(EMFILE);
            return zmq::socket_t(m_link.context(), zmq::socket_type::sub);
        });
    zeromqStep(" socket option error",
        [&]
        {
            socket.set(zmq::sockopt::linger, relay_bounds::kLinger);
            socket.set(zmq::sockopt::rcvhwm, relay_bounds::kAgentReceiveHighWaterMark);
        });

    // The engine's relay need not have bound the endpoint yet: ZeroMQ joins the two when it does.
    zeromqStep(" connect error", [&] { socket.connect(m_link.endpoint()); });
    zeromqStep(" subscribe error", [&] { socket.set(zmq::sockopt::subscribe, m_filter); });
    if (const auto over = m_setUpFailures.succeeded())
    {
        logLine(*over);
        m_diagnostics.socketAvailable(std::chrono::steady_clock::now());
    }

    while (!m_stopRequested)
        servePass(socket);
}

void SubscriptionLoop::servePass(zmq::socket_t& socket)
{
    const auto now = std::chrono::steady_clock::now();
    printLeftOut(kLeftOutExceptionLinesLabel, m_exceptionLines.takeLeftOut(now));
    printLeftOut(kLeftOutNoticeLinesLabel, m_noticeLines.takeLeftOut(now));
    m_diagnostics.sendDue(now);

    zmq::message_t message;
    zmq::pollitem_t item{socket.handle(), 0, ZMQ_POLLIN, 0};
    zeromqStep(" poll error", [&] { zmq::poll(&item, 1, m_options.pollTimeout); });
    if ((item.revents & ZMQ_POLLIN) == 0)
    {
        countIdlePoll();
        return;
    }

    zeromqStep(" recv error", [&] { (void) socket.recv(message, zmq::recv_flags::none); });

    // Packets carry the time of the latest video frame: without one there is no time to give
    // them. Such a message is not the camera's activity either, so the idle count goes on.
    if (m_readings.frameTimestampUs() == 0)
    {
        m_diagnostics.messageWithoutVideoFrame(std::chrono::steady_clock::now());
        return;
    }

    m_diagnostics.messageHandled();
    deliver(handleMessage(message.to_string_view(), m_readings, m_tracks));
    m_idlePollCount = 0;
}

void SubscriptionLoop::deliver(TranslationOutput output)
{
    try
    {
        for (const LogLine& line: output.lines)
        {
            if (line.kind == LogLine::Kind::exception)
            {
                printLimited(m_exceptionLines, kLeftOutExceptionLinesLabel, line.text);
                m_diagnostics.packetLost(line.text, std::chrono::steady_clock::now());
            }
            else if (line.kind == LogLine::Kind::notice)
                printLimited(m_noticeLines, kLeftOutNoticeLinesLabel, line.text);
            else
                m_log.printLine(line.text);
        }
        for (auto& packet: output.packets)
            m_packets.pushMetadataPacket(std::move(packet));
    }
    catch (const std::exception& e)
    {
        // Like a failure of the handling: the rest of the message is lost, the camera goes on.
        logLine(kExceptionLabel, e.what());
    }
}

void SubscriptionLoop::printLimited(ExceptionLineLimit& limit, std::string_view leftOutLabel, std::string_view text)
{
    // One time for both: the count of a second that is over goes first, then the line joins its own.
    const auto now = ExceptionLineLimit::Clock::now();
    printLeftOut(leftOutLabel, limit.takeLeftOut(now));
    if (limit.admit(now))
        m_log.printLine(text);
}

void SubscriptionLoop::printLeftOut(std::string_view label, std::size_t count)
{
    if (count != 0)
        logLine(label, std::to_string(count));
}

void SubscriptionLoop::countIdlePoll()
{
    if (++m_idlePollCount < kIdlePollsBeforeNewTrackBase)
        return;
    m_tracks.renewTrackBase();
    m_idlePollCount = 0;
}

void SubscriptionLoop::logLine(const ZeromqFailure& failure) noexcept
{
    try
    {
        if (const auto told = m_setUpFailures.failed(failure))
            logLine(*told);
        m_diagnostics.socketUnavailable(failure.text(), std::chrono::steady_clock::now());
    }
    catch (...)
    {
        // As below: the line is lost.
    }
}

void SubscriptionLoop::logLine(std::string_view label, std::string_view value) noexcept
{
    try
    {
        std::string line(kLoopLogName);
        line += label;
        line += value;
        m_log.printLine(line);
    }
    catch (...)
    {
        // A line that cannot be built is lost; the camera's messages go on.
    }
}

} // namespace nx::vms_server_plugins::analytics::sample
