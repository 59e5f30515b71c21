#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace nx::vms_server_plugins::analytics::sample {

struct ZeromqFailure;

/**
 * The log lines of the relay thread: the engine's print prefix, "threadFuncZeromqLoop", a label
 * and a value.
 *
 * The prefix is fetched for every line, because the server may rebuild it on another thread at
 * any time; the function must return a copy taken under the engine's own lock.
 */
class RelayLog
{
public:
    using PrintPrefix = std::function<std::string()>;

    explicit RelayLog(PrintPrefix printPrefix): m_printPrefix(std::move(printPrefix)) {}

    void line(std::string_view label, std::string_view value = {}) const;

    /** A ZeroMQ failure, as ZeromqFailure::text() tells it with the subject. */
    void failure(const ZeromqFailure& failure, std::string_view subject = {}) const;

    /** A failure that is not ZeroMQ's own: the label, ": " and the exception's text. */
    void exception(std::string_view label, const char* what) const;

private:
    PrintPrefix m_printPrefix;
};

} // namespace nx::vms_server_plugins::analytics::sample
