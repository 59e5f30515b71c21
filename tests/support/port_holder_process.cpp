/*
 * Holds a TCP port from a forked child until the parent kills it. The child binds, listens and
 * reports one byte through a pipe, and the constructor waits for that byte before it returns.
 * free() ends the child, and both the destructor and a failed start go through it.
 */
#include "port_holder_process.h"

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <string>
#include <system_error>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvalith::test {

namespace {

/** The child's whole life: only async-signal-safe calls, since the parent may have threads. */
[[noreturn]] void holdPort(int port, int readyFd)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const char outcome = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
        && ::listen(fd, 1) == 0 ? 'y' : 'n';
    (void) ::write(readyFd, &outcome, 1);
    ::close(readyFd);
    // After a failed bind the child waits here too, until the parent reads the 'n' and kills it.
    for (;;)
        ::pause();
}

} // namespace

PortHolderProcess::PortHolderProcess(int port)
{
    int ready[2];
    if (::pipe(ready) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");
    m_pid = ::fork();
    if (m_pid == 0)
    {
        ::close(ready[0]);
        holdPort(port, ready[1]);
    }
    ::close(ready[1]);
    char outcome = 'n';
    // The parent's write end is closed by now, so a child that dies before it reports gives end of
    // file here instead of a read that blocks.
    const bool started = m_pid > 0 && ::read(ready[0], &outcome, 1) == 1 && outcome == 'y';
    ::close(ready[0]);
    if (!started)
    {
        // A constructor that throws gets no destructor call, so the child is reaped here.
        free();
        throw std::system_error(EADDRINUSE, std::generic_category(),
            "cannot hold port " + std::to_string(port));
    }
}

PortHolderProcess::~PortHolderProcess()
{
    free();
}

void PortHolderProcess::free()
{
    // -1 marks a failed fork or a child already reaped; kill() with -1 would signal every process
    // it may reach.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    m_pid = -1;
}

} // namespace korvalith::test
