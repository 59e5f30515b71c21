#pragma once

#include <string_view>

namespace nx::vms_server_plugins::analytics::sample {

/** Where a camera's log lines go: each line is written with the camera's print prefix. */
class LogSink
{
public:
    virtual ~LogSink() = default;

    virtual void printLine(std::string_view text) = 0;

    /**
     * Writes the line of a failed operation as printLine() does. A camera of the server writes at
     * most so many of them a second and counts the others: see reportLeftOutExceptionLines().
     */
    virtual void printExceptionLine(std::string_view text) { printLine(text); }

    /**
     * Writes how many exception lines were left out, once the second in which they were left out
     * is over, or at once when `final` (no more messages follow). Its subscription loop calls it
     * at each pass, so the count comes within about a second.
     */
    virtual void reportLeftOutExceptionLines(bool /*final*/) {}
};

} // namespace nx::vms_server_plugins::analytics::sample
