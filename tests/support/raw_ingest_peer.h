#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace korvalith::test {

/**
 * One TCP connection to an ingest port, made by hand to act as the peers that a ZeroMQ socket
 * never is: one that connects and says nothing, one that finishes its handshake and then stays
 * silent (no heartbeat replies either), one that starts a message that never ends. It speaks only
 * the few bytes of ZMTP 3.0 that these need. POSIX only; for one thread.
 */
class RawIngestPeer
{
public:
    /** Connects to 127.0.0.1:port from the source address (bound first); see connected(). */
    RawIngestPeer(const std::string& sourceAddress, int port);
    ~RawIngestPeer();

    RawIngestPeer(RawIngestPeer&& other) noexcept;
    RawIngestPeer(const RawIngestPeer&) = delete;
    RawIngestPeer& operator=(const RawIngestPeer&) = delete;
    RawIngestPeer& operator=(RawIngestPeer&&) = delete;

    bool connected() const { return m_descriptor >= 0; }

    /** The greeting and the READY command of a PUB socket with the NULL mechanism. */
    bool sendNullHandshake();

    /** The header of a message frame of this size with the MORE flag: a part of a message. */
    bool sendMoreFrameHeader(std::uint64_t size);

    /** All the bytes, unless the far end closes first. */
    bool send(const void* bytes, std::size_t size);

    /** Reads and drops what comes until the far end closes, or the deadline: whether it closed. */
    bool waitForClose(std::chrono::steady_clock::time_point deadline);

private:
    int m_descriptor = -1;
};

} // namespace korvalith::test
