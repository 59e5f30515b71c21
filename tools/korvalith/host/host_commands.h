#pragma once

#include <string>

#include "host_output.h"
#include "plugin_host.h"

namespace korvalith::tool {

/**
 * The commands that `korvalith host` reads on its standard input, one per line, in words
 * separated by blanks:
 *   settings ID KEY=VALUE...    engine-settings KEY=VALUE...    add ID    remove ID
 *   frames on|off               quit
 * `add` delivers the settings the host was started with (--set) to the new agent, as to every
 * agent created at the start. Each command that has been carried out is confirmed with one reported line ("added ID",
 * "removed ID", ...) and each that could not be, with "failed: LINE" after the reason, so that
 * whoever drives the host can wait for the outcome. Blank lines and lines starting with # are
 * skipped.
 */
class HostCommands
{
public:
    enum class Outcome
    {
        done,
        failed,
        quit, //< the caller ends the host
    };

    HostCommands(PluginHost& host, Settings deviceSettings, HostOutput::Reporter report);

    Outcome run(const std::string& line);

private:
    PluginHost& m_host;
    const Settings m_deviceSettings;
    const HostOutput::Reporter m_report;
};

} // namespace korvalith::tool
