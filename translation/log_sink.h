#pragma once

#include <string_view>

namespace nx::vms_server_plugins::analytics::sample {

/** Where a camera's log lines go: each line is written with the camera's print prefix. */
class LogSink
{
public:
    virtual ~LogSink() = default;

    virtual void printLine(std::string_view text) = 0;
};

} // namespace nx::vms_server_plugins::analytics::sample
