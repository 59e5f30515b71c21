#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <zmq.hpp>

#include <loop_kit/zeromq_failure.h>

#include "relay_log.h"

namespace nx::vms_server_plugins::analytics::sample {

/** Told of each endpoint's run of failed binds: its first failure, and the bind that ends it. */
struct BindingEpisodes
{
    std::function<void(const std::string& endpoint, const ZeromqFailure& failure)> unbound;
    std::function<void(const std::string& endpoint)> boundAgain;
};

/**
 * The endpoints that one socket listens on, and those it has yet to get.
 *
 * A bind that fails (the port is taken, invalid, or privileged) does not stop the relay: the
 * endpoint waits here and is tried again about once a second until it succeeds. Only the first
 * failure and the eventual success are logged, so a port that stays taken for hours costs one
 * line, not one per retry; the same two go to the episodes' watchers, when given.
 */
class SocketBindings
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr Clock::duration kRetryInterval = std::chrono::seconds(1);

    /** Which successful binds write the " bind " line: the ingest's all, the loopback's only late ones. */
    enum class BindLines { every, afterFailure };

    SocketBindings(zmq::socket_t& socket, BindLines bindLines, const RelayLog& log, BindingEpisodes episodes = {}):
        m_socket(socket), m_bindLines(bindLines), m_log(log), m_episodes(std::move(episodes))
    {
    }

    /**
     * Binds the socket to the endpoint as well (earlier bindings stay). An endpoint that the socket
     * already listens on is no error: it only logs its " bind " line again. One that is still
     * waiting is tried again at once.
     */
    void bind(const std::string& endpoint, Clock::time_point now = Clock::now());

    /** Whether the socket listens on the endpoint. */
    bool listensOn(const std::string& endpoint) const { return m_bound.count(endpoint) != 0; }

    /**
     * Binds every endpoint that the socket listens on again, so that the socket's options of now
     * hold for all its connections: those made through the old bindings close with them. The
     * old port is free once ZeroMQ's I/O thread has closed its listener, a moment later: each is
     * tried for up to kRebindTime, then waits as a failed bind does.
     */
    void rebindAll(Clock::time_point now = Clock::now());

    static constexpr std::chrono::milliseconds kRebindTime{1000};

    /** Tries the waiting endpoints again when the retry interval has passed since the last try. */
    void retryDue(Clock::time_point now = Clock::now());

private:
    /** The failure, or nothing when the socket now listens on the endpoint. */
    std::optional<ZeromqFailure> tryBind(const std::string& endpoint);

    void bindWaiting(std::vector<std::string>::iterator waiting);
    void logBound(const std::string& endpoint) const;

private:
    zmq::socket_t& m_socket;
    const BindLines m_bindLines;
    const RelayLog& m_log;
    const BindingEpisodes m_episodes;
    std::set<std::string> m_bound;
    std::vector<std::string> m_waiting;
    Clock::time_point m_nextRetry;
};

} // namespace nx::vms_server_plugins::analytics::sample
