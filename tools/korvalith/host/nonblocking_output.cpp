#include "nonblocking_output.h"

#include <algorithm>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <climits>
#include <limits>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvalith::tool {

#ifdef _WIN32

namespace {

/**
 * How often a full pipe is tried again while a write waits for room: one in no-wait mode cannot
 * be waited on.
 */
constexpr auto kRetryInterval = std::chrono::milliseconds(10);

} // namespace

/**
 * A pipe is switched to no-wait mode, in which a write takes what fits and returns at once;
 * consoles and files take everything without waiting for a reader.
 */
NonBlockingOutput::NonBlockingOutput(Stream stream):
    m_handle(GetStdHandle(stream == Stream::standardOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE))
{
    DWORD mode = 0;
    if (m_handle && m_handle != INVALID_HANDLE_VALUE && GetFileType(m_handle) == FILE_TYPE_PIPE
        && GetNamedPipeHandleStateA(m_handle, &mode, nullptr, nullptr, nullptr, nullptr, 0)
        && (mode & PIPE_NOWAIT) == 0)
    {
        DWORD noWait = (mode & PIPE_READMODE_MESSAGE) | PIPE_NOWAIT;
        m_restorePipeWait = SetNamedPipeHandleState(m_handle, &noWait, nullptr, nullptr) != 0;
    }
}

NonBlockingOutput::~NonBlockingOutput()
{
    if (!m_restorePipeWait)
        return;
    DWORD mode = 0;
    if (GetNamedPipeHandleStateA(m_handle, &mode, nullptr, nullptr, nullptr, nullptr, 0))
    {
        DWORD wait = mode & ~static_cast<DWORD>(PIPE_NOWAIT);
        SetNamedPipeHandleState(m_handle, &wait, nullptr, nullptr);
    }
}

std::optional<std::size_t> NonBlockingOutput::writeSome(std::string_view data, std::chrono::milliseconds wait)
{
    if (!m_handle || m_handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1 << 20));
    for (;;)
    {
        DWORD written = 0;
        if (!WriteFile(m_handle, data.data(), size, &written, nullptr))
            return std::nullopt;
        if (written > 0 || std::chrono::steady_clock::now() >= deadline)
            return written;
        std::this_thread::sleep_for(kRetryInterval);
    }
}

#else

/**
 * A pipe (or socket, or terminal) that polls writable takes at least PIPE_BUF bytes in one write
 * without blocking; a regular file takes everything.
 */
NonBlockingOutput::NonBlockingOutput(Stream stream):
    m_fd(stream == Stream::standardOutput ? STDOUT_FILENO : STDERR_FILENO)
{
    struct stat status{};
    const bool regularFile = ::fstat(m_fd, &status) == 0 && S_ISREG(status.st_mode);
    m_chunkLimit = regularFile ? std::numeric_limits<std::size_t>::max() : PIPE_BUF;
}

NonBlockingOutput::~NonBlockingOutput() = default;

std::optional<std::size_t> NonBlockingOutput::writeSome(std::string_view data, std::chrono::milliseconds wait)
{
    pollfd item{m_fd, POLLOUT, 0};
    const int ready = ::poll(&item, 1, static_cast<int>(wait.count()));
    if (ready < 0)
        return errno == EINTR ? std::optional<std::size_t>(0) : std::nullopt;
    if (ready == 0)
        return 0;
    if ((item.revents & POLLNVAL) != 0)
        return std::nullopt;
    const ssize_t written = ::write(m_fd, data.data(), std::min(data.size(), m_chunkLimit));
    if (written >= 0)
        return static_cast<std::size_t>(written);
    if (errno == EINTR || errno == EAGAIN)
        return 0;
    return std::nullopt;
}

#endif

} // namespace korvalith::tool
