/*
 * Reads resource figures of the calling process and the machine from /proc and getrusage(), and
 * answers two questions about loopback TCP ports. The functions share no state and read their
 * source afresh on each call. CPU time and context switches are totals since the process started,
 * so a caller measures an interval by subtracting two readings. A /proc file that cannot be opened
 * makes the memory and load figures 0 instead of throwing.
 */
#include "process_usage.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvalith::bench {

namespace {

double seconds(const timeval& time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

/** A TCP socket bound to 127.0.0.1:port (0: any free port); closed when it goes. */
class BoundSocket
{
public:
    explicit BoundSocket(int port): m_fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        // Without a descriptor m_bound stays false, which is how callers learn of the failure.
        if (m_fd < 0)
            return;
        // Lets the bind succeed while old connections on the port are still in TIME_WAIT.
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_bound = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    // The object owns the descriptor; a copy would close it a second time.
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
    ~BoundSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool bound() const { return m_bound; }

    int port() const
    {
        // With port 0 the kernel chooses the port at bind time, so the number has to be asked for
        // afterwards.
        sockaddr_in address{};
        socklen_t size = sizeof(address);
        if (!m_bound || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return 0;
        return ntohs(address.sin_port);
    }

private:
    int m_fd;
    bool m_bound = false;
};

int countEntries(const char* directory)
{
    std::error_code error;
    int count = 0;
    // The error-code overloads do not throw. An error ends the loop with the count reached so far,
    // and a directory that cannot be opened counts as 0.
    for (auto it = std::filesystem::directory_iterator(directory, error);
        !error && it != std::filesystem::directory_iterator(); it.increment(error))
    {
        ++count;
    }
    return count;
}

} // namespace

std::int64_t peakResidentKib()
{
    std::ifstream status("/proc/self/status");
    const std::string key = "VmHWM:";
    for (std::string line; std::getline(status, line);)
    {
        // The rest of the line holds blanks, the number and its unit; stoll skips the blanks and
        // stops at the unit, which is already KiB.
        if (line.compare(0, key.size(), key) == 0)
            return std::stoll(line.substr(key.size()));
    }
    return 0;
}

int descriptorCount()
{
    // Iterating over the directory itself opens one descriptor, which shows up among the entries.
    return countEntries("/proc/self/fd") - 1;
}

double processCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

ContextSwitches processContextSwitches()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return {usage.ru_nvcsw, usage.ru_nivcsw};
}

int threadCount()
{
    return countEntries("/proc/self/task");
}

double loadAverage()
{
    std::ifstream loadavg("/proc/loadavg");
    double oneMinute = 0;
    loadavg >> oneMinute;
    return oneMinute;
}

std::int64_t residentKib()
{
    std::ifstream statm("/proc/self/statm");
    std::int64_t sizePages = 0;
    std::int64_t residentPages = 0;
    // statm counts in pages, total size first and resident pages second. With 4096-byte pages,
    // 1000 resident pages give 1000 * 4 = 4000 KiB.
    statm >> sizePages >> residentPages;
    return residentPages * (::sysconf(_SC_PAGESIZE) / 1024);
}

bool loopbackPortListening(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On loopback a connect is refused at once when nothing listens. A listener that is there may
    // see a connection that closes straight away.
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

int freeLoopbackPort()
{
    const BoundSocket socket(0);
    if (!socket.bound())
        throw std::runtime_error("no free TCP port on 127.0.0.1");
    // The number is read before the destructor releases the port. The socket never listened or
    // connected, so no TIME_WAIT state keeps the port busy, but another process can take it before
    // the caller binds.
    return socket.port();
}

} // namespace korvalith::bench
