/*
 * Starts a program with pipes on its three standard streams and lets a test write to it, signal it
 * and wait for it. Two LineReaders take its output and error, while the object holds the write end
 * of its input. m_exitStatus is the shared state: it is empty until wait() has collected the
 * child, and from then on neither signal() nor the destructor uses the process id again.
 */
#include "child_process.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvalith::test {

namespace {

struct Pipe
{
    int read = -1;
    int write = -1;
};

// Close-on-exec, so that a child started meanwhile by another thread does not keep our pipe
// open and hold back its end of input.
Pipe makePipe()
{
    std::array<int, 2> fds{};
    if (::pipe2(fds.data(), O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
    return {fds[0], fds[1]};
}

void ignoreBrokenPipes()
{
    // A child that has gone would otherwise kill the test with its first write.
    static const bool ignored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void) ignored;
}

// Exit code 3 stays 3, and an end by SIGKILL, signal 9, gives 137.
int statusOf(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    return 128 + WTERMSIG(waitStatus);
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& command, const std::filesystem::path& workingDirectory)
{
    ignoreBrokenPipes();
    const Pipe input = makePipe();
    const Pipe output = makePipe();
    const Pipe error = makePipe();

    // Everything the child needs is prepared before fork: after it, only async-signal-safe calls.
    std::vector<char*> argv;
    for (const auto& argument: command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::string directory = workingDirectory.string();

    m_pid = ::fork();
    if (m_pid < 0)
        throw std::system_error(errno, std::generic_category(), "fork");
    // The copies made by dup2() stay open across execv(), while the pipe ends themselves close
    // there. A failed chdir or exec does not throw in the parent: it shows as status 126 or 127
    // from wait(). _exit() leaves out the exit handlers copied from the parent.
    if (m_pid == 0)
    {
        ::dup2(input.read, STDIN_FILENO);
        ::dup2(output.write, STDOUT_FILENO);
        ::dup2(error.write, STDERR_FILENO);
        if (!directory.empty() && ::chdir(directory.c_str()) != 0)
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(input.read);
    ::close(output.write);
    ::close(error.write);
    // The child's ends are closed first: an open write end here would keep the readers from seeing
    // the end of output.
    m_input = input.write;
    m_out = std::make_unique<LineReader>(output.read);
    m_err = std::make_unique<LineReader>(error.read);
}

ChildProcess::~ChildProcess()
{
    closeInput();
    if (!m_exitStatus)
    {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
    }
    // The readers end now that the child's ends of the pipes are closed.
    m_out.reset();
    m_err.reset();
}

bool ChildProcess::writeLine(const std::string& line)
{
    const std::string text = line + "\n";
    std::size_t written = 0;
    while (written < text.size())
    {
        const ssize_t count = ::write(m_input, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
}

void ChildProcess::closeInput()
{
    if (m_input >= 0)
        ::close(m_input);
    m_input = -1;
}

void ChildProcess::signal(int signalNumber)
{
    // A collected child's id can be given to another process, which the signal would then hit.
    if (!m_exitStatus)
        ::kill(m_pid, signalNumber);
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!m_exitStatus)
    {
        int status = 0;
        // Asked before the deadline is looked at, so a timeout of 0 still collects a child that
        // has ended.
        const pid_t result = ::waitpid(m_pid, &status, WNOHANG);
        if (result == m_pid)
            m_exitStatus = statusOf(status);
        else if (std::chrono::steady_clock::now() >= deadline)
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return m_exitStatus;
}

std::string ChildProcess::errText() const
{
    std::string text;
    for (const auto& line: m_err->lines())
        text += line + "\n";
    return text;
}

} // namespace korvalith::test
