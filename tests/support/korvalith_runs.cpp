/*
 * Runs the built tool as child processes and turns what they write into values a test can check.
 * HostRun sends the host commands as lines, reads their outcome from its standard error and
 * packets as JSON lines from its standard output. Packets and diagnostics are handed out once
 * each, while the plugin's log is read from its file in the work directory, from the top each
 * time.
 */
#include "korvalith_runs.h"

#include <atomic>
#include <fstream>
#include <thread>

namespace korvalith::test {

namespace fs = std::filesystem;

namespace {

constexpr const char* kHostReportPrefix = "korvalith host: ";
constexpr auto kLogPollInterval = 50ms;

// "{", the first 8 digits of the id, as the plugin writes its device prefix.
constexpr std::size_t kIdCharactersInPrefix = 9;

std::vector<std::string> hostCommand(
    const std::string& plugin, const fs::path& workDirectory, const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {kToolPath, "host", "--plugin", plugin, "--work-dir", workDirectory.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

} // namespace

// For "{12345678-90ab" and so on the prefix is "[device_{12345678..}] "; cameras whose ids share
// those 8 digits share the prefix too.
std::string agentLogPrefix(const std::string& deviceId)
{
    return "[device_" + deviceId.substr(0, kIdCharactersInPrefix) + "..}] ";
}

std::vector<std::string> readLines(const fs::path& path)
{
    // A file that is missing or can't be opened gives no lines, so a log may be polled before it
    // exists.
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

int sendMessages(int port, const std::vector<std::string>& messages, const fs::path& directory)
{
    // Counted across all calls in the process, so that calls sharing a directory write separate
    // files.
    static std::atomic<int> fileNumber{0};
    const auto file = directory / ("messages_" + std::to_string(++fileNumber) + ".jsonl");
    {
        // The inner scope closes the file, and so writes out its buffer, before the child is
        // started to read it.
        std::ofstream out(file, std::ios::binary);
        for (const auto& message: messages)
            out << message << "\n";
    }
    ChildProcess send({kToolPath, "send", "--to", "tcp://127.0.0.1:" + std::to_string(port), file.string()});
    const auto status = send.wait(30s);
    return status ? *status : -1;
}

// m_directory is declared before m_process: its path exists when the command is built, and the
// process object is destroyed before the directory.
HostRun::HostRun(const std::vector<std::string>& arguments, const std::string& plugin):
    m_process(hostCommand(plugin, m_directory.path(), arguments))
{
}

bool HostRun::waitUntilReady(std::chrono::milliseconds timeout)
{
    return m_process.err().waitForText(std::string(kHostReportPrefix) + "ready: ", timeout).has_value();
}

bool HostRun::command(const std::string& line, const std::string& confirmation, std::chrono::milliseconds timeout)
{
    if (!m_process.writeLine(line))
        return false;
    // Success needs the whole line to equal the prefix plus the confirmation, while a failure
    // counts wherever "failed: " and the command stand in a host line. A timeout leaves the
    // outcome empty, which compares unequal and gives false.
    const std::string confirmed = kHostReportPrefix + confirmation;
    const std::string failed = "failed: " + line;
    const auto outcome = m_process.err().waitFor(
        [&](const std::string& reported)
        {
            return reported == confirmed
                || (reported.rfind(kHostReportPrefix, 0) == 0 && reported.find(failed) != std::string::npos);
        },
        timeout);
    return outcome == confirmed;
}

std::optional<nlohmann::json> HostRun::nextPacket(std::chrono::milliseconds timeout)
{
    return next(/*diagnostic*/ false, timeout);
}

std::optional<nlohmann::json> HostRun::nextDiagnostic(std::chrono::milliseconds timeout)
{
    return next(/*diagnostic*/ true, timeout);
}

std::optional<nlohmann::json> HostRun::next(bool diagnostic, std::chrono::milliseconds timeout)
{
    auto& wanted = diagnostic ? m_diagnostics : m_packets;
    // One deadline covers all the lines read here, so a stream of the other kind can't prolong the
    // wait. An entry already queued is returned even with a timeout of 0.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (wanted.empty())
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const auto line = left.count() > 0 ? m_process.out().next(left) : std::nullopt;
        if (!line)
            return std::nullopt;
        auto parsed = nlohmann::json::parse(*line, nullptr, /*allow_exceptions*/ false);
        // The unreadable line is used up and the wait ends at once; a later call goes on with the
        // line after it.
        if (parsed.is_discarded())
            return std::nullopt;
        (parsed.contains("diagnostic") ? m_diagnostics : m_packets).push_back(std::move(parsed));
    }
    auto found = std::move(wanted.front());
    wanted.pop_front();
    return found;
}

std::map<std::string, std::vector<nlohmann::json>> HostRun::packetsByDevice(
    std::size_t count, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::map<std::string, std::vector<nlohmann::json>> packets;
    for (std::size_t received = 0; received < count; ++received)
    {
        // The packets share one timeout: if the first takes 4 s of 10 s, 6 s are left for the
        // rest.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const auto packet = left.count() > 0 ? nextPacket(left) : std::nullopt;
        if (!packet)
            break;
        packets[packet->value("device", std::string())].push_back(*packet);
    }
    return packets;
}

std::vector<std::string> HostRun::agentLogLines(const std::string& deviceId) const
{
    const std::string prefix = agentLogPrefix(deviceId);
    std::vector<std::string> lines;
    for (auto& line: logLines())
    {
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> HostRun::logLines() const
{
    return readLines(workDirectory() / kLogFileName);
}

std::optional<std::string> HostRun::waitForLog(
    const std::function<bool(const std::string&)>& matches, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        // Each round rereads the whole file, so lines logged before the call match too, and the
        // last one may still be incomplete. The deadline is checked after the reading, so the log
        // is read at least once.
        for (const auto& line: logLines())
        {
            if (matches(line))
                return line;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(kLogPollInterval);
    }
}

std::optional<std::string> HostRun::waitForLogText(const std::string& text, std::chrono::milliseconds timeout) const
{
    return waitForLog([&text](const std::string& line) { return line.find(text) != std::string::npos; }, timeout);
}

bool HostRun::waitForRelay(int port, std::chrono::milliseconds timeout) const
{
    return waitForLogText("threadFuncZeromqLoop bind tcp://*:" + std::to_string(port), timeout).has_value();
}

std::optional<int> HostRun::quit(std::chrono::milliseconds timeout)
{
    m_process.writeLine("quit");
    return m_process.wait(timeout);
}

} // namespace korvalith::test
