#pragma once

#include <string_view>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * Where a loop's log lines go: each line is written with the print prefix of the loop's engine or
 * camera, which the sink knows and the loop does not.
 */
class LogSink
{
public:
    virtual ~LogSink() = default;

    virtual void printLine(std::string_view text) = 0;
};

} // namespace nx::vms_server_plugins::analytics::sample
