#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "line_reader.h"

namespace korvalith::test {

// A program run by a test with its standard input, output and error on pipes (POSIX only). It
// is killed, if still running, when the object goes.
class ChildProcess
{
public:
    // command[0] is the program's path. Throws std::system_error when it cannot be started.
    explicit ChildProcess(const std::vector<std::string>& command, const std::filesystem::path& workingDirectory = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False when the child no longer reads its input.
    bool writeLine(const std::string& line);
    void closeInput();

    void signal(int signalNumber);

    // The exit status once the child has ended (128 + the signal's number when a signal ended
    // it); nothing if it still runs after the timeout.
    std::optional<int> wait(std::chrono::milliseconds timeout);

    LineReader& out() { return *m_out; }
    LineReader& err() { return *m_err; }

    // Every line of standard error so far, joined, for failure messages.
    std::string errText() const;

private:
    pid_t m_pid = -1;
    std::optional<int> m_exitStatus;
    int m_input = -1;
    std::unique_ptr<LineReader> m_out;
    std::unique_ptr<LineReader> m_err;
};

} // namespace korvalith::test
