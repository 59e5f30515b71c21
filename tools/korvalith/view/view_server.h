#pragma once

#include <memory>
#include <optional>
#include <string>

#include <loop_kit/stoppable_thread.h>

#include "view_connection_limit.h"
#include "view_request_gate.h"
#include "view_request_head.h"
#include "view_socket.h"

namespace korvalith::tool {

class ViewHub;

/** Where the page is served: "ADDR:PORT", an IPv6 address in brackets ("[::1]:8090"). */
struct ListenAddress
{
    std::string host;
    int port = 0; //< 0: a free port

    /** Throws std::invalid_argument for a text that is not of that form. */
    static ListenAddress parse(const std::string& text);
    std::string url() const;
};

/**
 * The web server of `korvalith view`: the page's files at /, /view.js and /view.css, and the hub's
 * server-sent events at /events, each open page on a thread of its own.
 *
 * Bounded everywhere a client could make it grow or wait (see ConnectionReader, RequestHead,
 * RequestGate): one request per connection, a GET or HEAD without a body; its head within a few
 * KiB and two seconds; at most ConnectionLimit's connections; every answer, refusals and 404s
 * too, with the same security headers. Listens once constructed, and answers once serve() is
 * called (until then connections wait in the socket's backlog); a port that another process holds
 * is refused (view_socket::listenAlone()).
 */
class ViewServer
{
public:
    /**
     * token: what RequestGate asks for; empty for none (--no-token).
     * Throws std::runtime_error naming the address and the reason when it cannot listen there.
     */
    ViewServer(const ListenAddress& address, ViewHub& hub, std::size_t maxPages, std::string token);
    void serve();
    /** Ends every page's stream, stops listening and joins the threads. */
    ~ViewServer();

    ViewServer(const ViewServer&) = delete;
    ViewServer& operator=(const ViewServer&) = delete;

    /** With the port that was bound. */
    const ListenAddress& address() const { return m_address; }
    /** The address to open: with the token in its query, when there is one. */
    std::string pageUrl() const;

private:
    class Http;

    void answer(socket_t socket, RequestHead head);

    ViewHub& m_hub;
    ListenAddress m_address;
    const std::string m_token;
    std::unique_ptr<RequestGate> m_gate;
    std::unique_ptr<Http> m_http;
    ConnectionLimit m_connections;
    const std::size_t m_threads;
    std::unique_ptr<httplib::TaskQueue> m_workers; //< once serving
    std::optional<nx::vms_server_plugins::analytics::sample::StoppableThread> m_reader; //< once serving; last: see StoppableThread
};

} // namespace korvalith::tool
