#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "log_records.h"
#include "temp_directory.h"

namespace korvalith::test {

using namespace std::chrono_literals;

// The built tool and plugin (set by the build).
inline const std::string kToolPath = KORVALITH_TOOL_PATH;
inline const std::string kPluginPath = KORVALITH_PLUGIN_PATH;

// The print prefix with which every log line of this camera's agent begins.
std::string agentLogPrefix(const std::string& deviceId);

std::vector<std::string> readLines(const std::filesystem::path& path);

// `korvalith send --to tcp://127.0.0.1:PORT FILE` with these messages, one per line; returns its
// exit status once it has sent them all. The file is written into `directory`.
int sendMessages(int port, const std::vector<std::string>& messages, const std::filesystem::path& directory);

// `korvalith host` with its work directory in a fresh temporary directory of its own; killed if
// it still runs when the object goes.
class HostRun
{
public:
    // --plugin and --work-dir come first; `arguments` follow.
    explicit HostRun(const std::vector<std::string>& arguments, const std::string& plugin = kPluginPath);

    ChildProcess& process() { return m_process; }
    const std::filesystem::path& workDirectory() const { return m_directory.path(); }

    // Waits for the host's "ready" line; false, with the host's standard error in the failure
    // message of the caller's expectation, if it did not come.
    bool waitUntilReady(std::chrono::milliseconds timeout = 10s);

    // Writes one command and waits for its outcome: true once the host has confirmed it with
    // `confirmation`, false when it reported it failed or said nothing in time.
    bool command(const std::string& line, const std::string& confirmation, std::chrono::milliseconds timeout = 5s);

    // The next packet printed, parsed; nothing if none came in time or the line was no JSON.
    // Diagnostic events printed meanwhile are kept for nextDiagnostic().
    std::optional<nlohmann::json> nextPacket(std::chrono::milliseconds timeout = 5s);

    // The next diagnostic event printed ("diagnostic" in place of "packet"), parsed; packets
    // printed meanwhile are kept for nextPacket().
    std::optional<nlohmann::json> nextDiagnostic(std::chrono::milliseconds timeout = 5s);

    // The next `count` packets, or as many as came within the timeout, by device id in the order
    // printed.
    std::map<std::string, std::vector<nlohmann::json>> packetsByDevice(
        std::size_t count, std::chrono::milliseconds timeout = 10s);

    // Log lines of this run's plugin, as written so far.
    std::vector<std::string> logLines() const;

    // The log lines of one device agent: those that begin with its print prefix.
    std::vector<std::string> agentLogLines(const std::string& deviceId) const;

    // Polls the log until a line matches; the line, or nothing after the timeout.
    std::optional<std::string> waitForLog(
        const std::function<bool(const std::string&)>& matches, std::chrono::milliseconds timeout = 10s) const;
    std::optional<std::string> waitForLogText(const std::string& text, std::chrono::milliseconds timeout = 10s) const;

    // Waits for the relay's bind of this ingest port (it binds 5 s after the engine started). The
    // agents have subscribed in-process before: what is sent from then on reaches them.
    bool waitForRelay(int port, std::chrono::milliseconds timeout = 12s) const;

    // Writes quit; the exit status, or nothing if the host did not end in time.
    std::optional<int> quit(std::chrono::milliseconds timeout = 10s);

private:
    // The next line of standard output of this kind, taking the ones before it into their queues.
    std::optional<nlohmann::json> next(bool diagnostic, std::chrono::milliseconds timeout);

    TempDirectory m_directory;
    ChildProcess m_process;
    std::deque<nlohmann::json> m_packets;
    std::deque<nlohmann::json> m_diagnostics;
};

} // namespace korvalith::test
