#pragma once

#include <string_view>

#include <loop_kit/log_sink.h>

namespace nx::vms_server_plugins::analytics::sample {

struct ZeromqFailure;

/**
 * The log lines of the relay thread: "threadFuncZeromqLoop", a label and a value, written to the
 * engine's sink, which puts the engine's print prefix before them.
 */
class RelayLog
{
public:
    explicit RelayLog(LogSink& sink): m_sink(sink) {}

    void line(std::string_view label, std::string_view value = {}) const;

    /** A ZeroMQ failure, as ZeromqFailure::text() tells it with the subject. */
    void failure(const ZeromqFailure& failure, std::string_view subject = {}) const;

    /** A failure that is not ZeroMQ's own: the label, ": " and the exception's text. */
    void exception(std::string_view label, const char* what) const;

private:
    LogSink& m_sink;
};

} // namespace nx::vms_server_plugins::analytics::sample
