#pragma once

#include <chrono>
#include <deque>
#include <functional>

#include <loop_kit/stop_signal.h>

#include "view_connection_limit.h"
#include "view_request_head.h"
#include "view_socket.h"

namespace korvalith::tool {

using nx::vms_server_plugins::analytics::sample::StopSignal;

/**
 * Takes the page server's connections and reads their request heads, all on one thread that
 * waits for any of them at once: a client that sends slowly, or nothing, holds no thread of the
 * server, only its place among the open connections, and only until its deadline. A head that is
 * complete, or that broke a bound, goes to onHead, which from then on owns the socket (and closes
 * it, and its place in the limit).
 *
 * At the limit, the connection that has waited longest for its head is closed to make room for a
 * new one: idle and slow clients cannot shut out a page that asks in time. When the process is
 * out of descriptors, new connections wait in the backlog and the listening socket is left alone
 * for a moment, rather than tried again at once.
 */
class ConnectionReader
{
public:
    using Socket = view_socket::Socket;
    using OnHead = std::function<void(Socket socket, RequestHead head)>;

    struct Options
    {
        std::chrono::milliseconds headDeadline{2000}; //< from the accept to the blank line
        std::chrono::milliseconds outOfDescriptorsPause{100};
        RequestHead::Limits headLimits;
    };

    ConnectionReader(Socket listening, ConnectionLimit& limit, Options options, OnHead onHead);
    /** Closes the connections still sending their heads. */
    ~ConnectionReader();
    ConnectionReader(const ConnectionReader&) = delete;
    ConnectionReader& operator=(const ConnectionReader&) = delete;

    /** Until stop is set; looks at it at least every tenth of a second. */
    void run(const StopSignal& stop);

private:
    using Clock = std::chrono::steady_clock;
    struct Pending
    {
        Socket socket;
        RequestHead head;
        Clock::time_point deadline;
    };

    void acceptWaiting(Clock::time_point now);
    /** False when the connection is done with here: handed on or closed. */
    bool read(Pending& pending);
    void drop(const Pending& pending);

    const Socket m_listening;
    ConnectionLimit& m_limit;
    const Options m_options;
    const OnHead m_onHead;
    std::deque<Pending> m_pending; //< the oldest first
    Clock::time_point m_listenAgainAt{};
};

} // namespace korvalith::tool
