#pragma once

#include <memory>
#include <string>
#include <thread>

namespace httplib { class Server; }

namespace korvalith::tool {

class ViewHub;

// Where the page is served: "ADDR:PORT", an IPv6 address in brackets ("[::1]:8090").
struct ListenAddress
{
    std::string host;
    int port = 0; //< 0: a free port

    // Throws std::invalid_argument for a text that is not of that form.
    static ListenAddress parse(const std::string& text);
    std::string url() const;
};

// The web server of `korvalith view`: the page's files at /, /view.js and /view.css, and the hub's
// server-sent events at /events, each open page on a thread of its own. Listens once constructed,
// and answers once serve() is called (until then connections wait in the socket's backlog); a port that another process holds is refused (SO_REUSEADDR only, so that a restart binds at
// once while the sockets of the last run linger, but no second listener).
class ViewServer
{
public:
    // Throws std::runtime_error naming the address and the reason when it cannot listen there.
    ViewServer(const ListenAddress& address, ViewHub& hub, std::size_t maxPages);
    void serve();
    // Ends every page's stream, stops listening and joins the threads.
    ~ViewServer();

    ViewServer(const ViewServer&) = delete;
    ViewServer& operator=(const ViewServer&) = delete;

    // With the port that was bound.
    const ListenAddress& address() const { return m_address; }

private:
    ViewHub& m_hub;
    ListenAddress m_address;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
};

} // namespace korvalith::tool
