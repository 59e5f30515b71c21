#include "camera_core.h"

#include <exception>
#include <utility>

#include <loop_kit/zeromq_failure.h>
#include <protocol/log_labels.h>
#include <translation/camera_readings.h>
#include <translation/message_handling.h>

namespace nx::vms_server_plugins::analytics::sample {

namespace {

constexpr std::int64_t kMicrosecondsPerMillisecond = 1000;

} // namespace

CameraCore::CameraCore(std::string cameraId, CameraTracks tracks, CameraOutput& output):
    m_output(output),
    m_settings(std::make_shared<const DeviceSettings>()),
    m_tracks(std::move(tracks)),
    m_diagnostics(std::move(cameraId), output)
{
}

DeviceSettings CameraCore::settings() const
{
    return *std::atomic_load(&m_settings);
}

void CameraCore::setSettings(const DeviceSettings& settings)
{
    std::atomic_store(&m_settings, std::make_shared<const DeviceSettings>(settings));
}

void CameraCore::videoFrameArrived(std::int64_t timestampUs)
{
    m_frameTimestampUs = timestampUs
        + std::int64_t{std::atomic_load(&m_settings)->timeCorrectionMs} * kMicrosecondsPerMillisecond;
}

void CameraCore::started() noexcept
{
    logLine(kLoopStartLabel);
}

void CameraCore::passStarted(Clock::time_point now)
{
    printLeftOut(kLeftOutExceptionLinesLabel, m_exceptionLines.takeLeftOut(now));
    printLeftOut(kLeftOutNoticeLinesLabel, m_noticeLines.takeLeftOut(now));
    m_diagnostics.sendDue(now);
}

void CameraCore::messageArrived(std::string_view text, Clock::time_point now)
{
    // Packets carry the time of the latest video frame: without one there is no time to give
    // them. Such a message is not the camera's activity either, so the idle count goes on.
    const std::int64_t frameTimestampUs = m_frameTimestampUs.load();
    if (frameTimestampUs == 0)
    {
        m_diagnostics.messageWithoutVideoFrame(now);
        return;
    }

    m_diagnostics.messageHandled();
    const CameraReadings readings{frameTimestampUs, *std::atomic_load(&m_settings)};
    deliver(handleMessage(text, readings, m_tracks), now);
    m_idlePollCount = 0;
}

void CameraCore::pollTimedOut()
{
    if (++m_idlePollCount < kIdlePollsBeforeNewTrackBase)
        return;
    m_tracks.renewTrackBase();
    m_idlePollCount = 0;
}

void CameraCore::subscriptionFailed(const ZeromqFailure& failure, Clock::time_point now) noexcept
{
    try
    {
        if (const auto told = m_setUpFailures.failed(failure))
            logLine(*told);
        m_diagnostics.socketUnavailable(failure.text(), now);
    }
    catch (...)
    {
        // As in logLine(): the line is lost.
    }
}

void CameraCore::loopFailed(std::string_view what) noexcept
{
    logLine(kExceptionLabel, what);
}

void CameraCore::subscribed(Clock::time_point now)
{
    if (const auto over = m_setUpFailures.succeeded())
    {
        logLine(*over);
        m_diagnostics.socketAvailable(now);
    }
}

void CameraCore::ended() noexcept
{
    try
    {
        printLeftOut(kLeftOutExceptionLinesLabel, m_exceptionLines.takeAllLeftOut());
        printLeftOut(kLeftOutNoticeLinesLabel, m_noticeLines.takeAllLeftOut());
    }
    catch (...)
    {
        // The count is lost with its line; the loop ends all the same.
    }
    logLine(kLoopEndLabel);
}

void CameraCore::deliver(TranslationOutput output, Clock::time_point now)
{
    try
    {
        for (const LogLine& line: output.lines)
        {
            if (line.kind == LogLine::Kind::exception)
            {
                printLimited(m_exceptionLines, kLeftOutExceptionLinesLabel, line.text, now);
                m_diagnostics.packetLost(line.text, now);
            }
            else if (line.kind == LogLine::Kind::notice)
                printLimited(m_noticeLines, kLeftOutNoticeLinesLabel, line.text, now);
            else
                m_output.printLine(line.text);
        }
        for (auto& packet: output.packets)
            m_output.pushMetadataPacket(std::move(packet));
    }
    catch (const std::exception& e)
    {
        // Like a failure of the handling: the rest of the message is lost, the camera goes on.
        logLine(kExceptionLabel, e.what());
    }
}

void CameraCore::printLimited(
    ExceptionLineLimit& limit, std::string_view leftOutLabel, std::string_view text, Clock::time_point now)
{
    // The count of a second that is over goes first, then the line joins its own.
    printLeftOut(leftOutLabel, limit.takeLeftOut(now));
    if (limit.admit(now))
        m_output.printLine(text);
}

void CameraCore::printLeftOut(std::string_view label, std::size_t count)
{
    if (count != 0)
        logLine(label, std::to_string(count));
}

void CameraCore::logLine(std::string_view label, std::string_view value) noexcept
{
    try
    {
        std::string line(kLoopLogName);
        line += label;
        line += value;
        m_output.printLine(line);
    }
    catch (...)
    {
        // A line that cannot be built is lost; the camera's messages go on.
    }
}

} // namespace nx::vms_server_plugins::analytics::sample
