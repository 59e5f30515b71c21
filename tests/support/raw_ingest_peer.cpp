/*
 * Plays a ZeroMQ peer by hand over a plain TCP socket, so that a test decides which bytes reach
 * the ingest port. The constructor connects, sendNullHandshake() introduces the peer as a PUB, and
 * sendMoreFrameHeader() then announces a frame. Both pass their bytes to send(), while
 * waitForClose() watches for the other side to hang up.
 */
#include "raw_ingest_peer.h"

#include <cstring>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvalith::test {

namespace {

/** ZMTP 3.0's greeting of a NULL peer that is no server: signature, version, mechanism, filler. */
std::string nullGreeting()
{
    // The zero fill already supplies the signature's padding, the rest of the 20-byte mechanism
    // name, the as-server flag and the filler.
    std::string greeting(64, '\0');
    greeting[0] = '\xff';
    greeting[9] = '\x7f';
    greeting[10] = 3;
    greeting[11] = 0;
    std::memcpy(&greeting[12], "NULL", 4);
    return greeting;
}

/** The READY command of a PUB: a short command frame with its one property, Socket-Type. */
std::string pubReady()
{
    std::string body = "\x05READY";
    body += '\x0b';
    body += "Socket-Type";
    // The explicit length keeps the zero bytes; without it the string would end at the first one
    // and be empty.
    body += std::string("\0\0\0\x03", 4);
    body += "PUB";
    // The size field of a short frame is one byte; here the body has 6 + 1 + 11 + 4 + 3 = 25
    // bytes.
    return std::string(1, '\x04') + static_cast<char>(body.size()) + body;
}

sockaddr_in ipv4(const std::string& address, int port)
{
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &result.sin_addr);
    return result;
}

} // namespace

RawIngestPeer::RawIngestPeer(const std::string& sourceAddress, int port)
{
    const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
    if (descriptor < 0)
        return;
    const sockaddr_in source = ipv4(sourceAddress, 0);
    const sockaddr_in target = ipv4("127.0.0.1", port);
    // Source port 0 lets the system choose one, so only the address is fixed. The member takes the
    // descriptor after both calls have succeeded.
    if (bind(descriptor, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0
        || connect(descriptor, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0)
    {
        close(descriptor);
        return;
    }
    m_descriptor = descriptor;
}

RawIngestPeer::RawIngestPeer(RawIngestPeer&& other) noexcept:
    m_descriptor(std::exchange(other.m_descriptor, -1))
{
}

RawIngestPeer::~RawIngestPeer()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
}

bool RawIngestPeer::sendNullHandshake()
{
    const std::string bytes = nullGreeting() + pubReady();
    return send(bytes.data(), bytes.size());
}

bool RawIngestPeer::sendMoreFrameHeader(std::uint64_t size)
{
    // A long frame: flags MORE | LONG, then the size in 8 bytes, network order.
    unsigned char header[9] = {0x03};
    // A size of 300 (0x012C) puts 0x01 in header[7] and 0x2C in header[8]. The frame's body is not
    // sent here.
    for (int i = 0; i < 8; ++i)
        header[1 + i] = static_cast<unsigned char>(size >> (8 * (7 - i)));
    return send(header, sizeof header);
}

bool RawIngestPeer::send(const void* bytes, std::size_t size)
{
    const auto* next = static_cast<const char*>(bytes);
    while (size > 0)
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE could
        // end the process. A partial send goes round the loop again.
        const ssize_t sent = ::send(m_descriptor, next, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        next += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool RawIngestPeer::waitForClose(std::chrono::steady_clock::time_point deadline)
{
    char buffer[4096];
    for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now())
    {
        pollfd item{m_descriptor, POLLIN, 0};
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        // The cast cuts off fractions of a millisecond; the added 1 keeps the last stretch from
        // spinning with a timeout of 0.
        if (poll(&item, 1, static_cast<int>(remaining.count()) + 1) <= 0)
            continue;
        // Bytes that arrive are dropped. An orderly close (0) and an error such as a reset (-1)
        // both count as closed.
        if (recv(m_descriptor, buffer, sizeof buffer, 0) <= 0)
            return true;
    }
    return false;
}

} // namespace korvalith::test
