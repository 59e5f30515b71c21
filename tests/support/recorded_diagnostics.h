#pragma once

#include <string>
#include <vector>

#include <relay_link/diagnostic_sink.h>

namespace korvalith::test {

/** The diagnostic events of a camera's or an engine's diagnostics, each as "level|caption|description". */
class RecordedDiagnostics: public nx::vms_server_plugins::analytics::sample::DiagnosticSink
{
public:
    void pushDiagnosticEvent(Level level, std::string caption, std::string description) override
    {
        events.push_back(std::to_string(static_cast<int>(level)) + "|" + caption + "|" + description);
    }

    std::vector<std::string> events;
};

} // namespace korvalith::test
