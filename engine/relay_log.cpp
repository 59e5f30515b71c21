/*
 * Composes each relay log line in line(), which the other two methods feed, and hands it to the
 * sink.
 */
#include "relay_log.h"

#include <string>

#include <loop_kit/zeromq_failure.h>

namespace nx::vms_server_plugins::analytics::sample {

namespace {

constexpr std::string_view kFunctionName = "threadFuncZeromqLoop";

} // namespace

void RelayLog::line(std::string_view label, std::string_view value) const
{
    // No separator is added, so a label brings its own leading space: " exception" with "timeout"
    // becomes "threadFuncZeromqLoop exception: timeout".
    std::string text(kFunctionName);
    text += label;
    text += value;
    m_sink.printLine(text);
}

void RelayLog::failure(const ZeromqFailure& failure, std::string_view subject) const
{
    line(failure.text(subject));
}

void RelayLog::exception(std::string_view label, const char* what) const
{
    std::string value(": ");
    value += what;
    line(label, value);
}

} // namespace nx::vms_server_plugins::analytics::sample
