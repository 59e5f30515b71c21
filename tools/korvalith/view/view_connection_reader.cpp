/*
 * Turns accepted sockets into request heads in one polling loop. Each turn of run() waits for
 * readable sockets, gives every readable pending one a single read(), closes those past their
 * deadline, and only then lets acceptWaiting() append new ones. An entry of m_pending holds one
 * place in the limit, which drop() gives back or onHead takes over with the socket. m_pending has
 * no lock, so run() must have returned before the reader is destroyed.
 */
#include "view_connection_reader.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace korvalith::tool {

namespace {

constexpr auto kTurn = std::chrono::milliseconds(100);
/** Connections taken from the backlog in one turn, so that the heads waiting are read meanwhile. */
constexpr int kAcceptsPerTurn = 64;
constexpr std::size_t kReadChunk = 4096;

} // namespace

ConnectionReader::ConnectionReader(Socket listening, ConnectionLimit& limit, Options options, OnHead onHead):
    m_listening(listening), m_limit(limit), m_options(options), m_onHead(std::move(onHead))
{
    // acceptWaiting() calls accept until no connection is left, and a blocking socket would hold
    // up every pending head there.
    view_socket::setNonBlocking(m_listening);
    view_socket::queueConnectionBursts(m_listening);
}

ConnectionReader::~ConnectionReader()
{
    for (const auto& pending: m_pending)
        drop(pending);
}

void ConnectionReader::run(const StopSignal& stop)
{
    std::vector<Socket> sockets;
    while (!stop.requested())
    {
        const auto now = Clock::now();
        const bool listening = now >= m_listenAgainAt;
        sockets.clear();
        if (listening)
            sockets.push_back(m_listening);
        for (const auto& pending: m_pending)
            sockets.push_back(pending.socket);
        auto wait = kTurn;
        if (!m_pending.empty())
        {
            // The front has the earliest deadline, since all get the same headDeadline and join at
            // the end. The cast cuts fractions off, so 1 ms is added: 37.6 ms left becomes 38, and
            // the wait does not end just short of the deadline.
            const auto untilDeadline = std::chrono::duration_cast<std::chrono::milliseconds>(
                m_pending.front().deadline - now) + std::chrono::milliseconds(1);
            wait = std::clamp(untilDeadline, std::chrono::milliseconds(0), kTurn);
        }
        if (!listening)
            wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(m_listenAgainAt - now));
        const auto readable = view_socket::waitReadable(sockets, wait);

        // The heads first, then the new connections, which join the end of the list.
        const std::size_t first = listening ? 1 : 0;
        // readable runs parallel to sockets, so m_pending must keep its order and size until this
        // loop ends.
        std::deque<Pending> kept;
        const auto after = Clock::now();
        for (std::size_t i = 0; i < m_pending.size(); ++i)
        {
            Pending& pending = m_pending[i];
            // After false the socket is already closed or handed on; a drop() here would release
            // its place twice.
            if (readable[first + i] && !read(pending))
                continue;
            // Bytes that came in this turn don't extend the deadline.
            if (after >= pending.deadline)
            {
                drop(pending);
                continue;
            }
            kept.push_back(std::move(pending));
        }
        m_pending = std::move(kept);
        if (listening && readable[0])
            acceptWaiting(after);
    }
}

void ConnectionReader::acceptWaiting(Clock::time_point now)
{
    for (int turn = 0; turn < kAcceptsPerTurn; ++turn)
    {
        const auto accepted = view_socket::accept(m_listening);
        if (accepted.socket == view_socket::kNoSocket)
        {
            if (accepted.outOfDescriptors)
                m_listenAgainAt = now + m_options.outOfDescriptorsPause;
            return;
        }
        if (!m_limit.open())
        {
            if (m_pending.empty())
            {
                // Every place is a connection being answered: this one is refused at once.
                view_socket::close(accepted.socket);
                continue;
            }
            // drop() returns the oldest connection's place, which open() then takes for the new
            // one.
            drop(m_pending.front());
            m_pending.pop_front();
            m_limit.open();
        }
        m_pending.push_back({accepted.socket, RequestHead(m_options.headLimits), now + m_options.headDeadline});
    }
}

bool ConnectionReader::read(Pending& pending)
{
    std::array<char, kReadChunk> buffer{};
    const auto received = view_socket::receive(pending.socket, buffer.data(), buffer.size());
    if (received.ended)
    {
        drop(pending);
        return false;
    }
    // A head that broke a bound goes on to onHead too.
    if (pending.head.add(std::string_view(buffer.data(), received.bytes)) == RequestHead::Status::incomplete)
        return true;
    m_onHead(pending.socket, std::move(pending.head));
    return false;
}

void ConnectionReader::drop(const Pending& pending)
{
    view_socket::close(pending.socket);
    m_limit.close();
}

} // namespace korvalith::tool
