#include "view_server.h"

#include <chrono>
#include <stdexcept>

#include <httplib.h>

#include "view_assets.h"
#include "view_hub.h"
#include "view_listen_socket.h"

namespace korvalith::tool {

namespace {

// How often an idle stream writes a comment, which finds a closed page and keeps proxies open.
constexpr auto kStreamPoll = std::chrono::milliseconds(500);
constexpr int kKeepAliveEveryPolls = 20;
// Threads beyond the pages' streams, for the files and the requests of pages being refused.
constexpr std::size_t kSpareThreads = 8;
constexpr int kStartWaits = 100;
constexpr const char* kIndexPath = "/index.html";

// The page loads nothing but its own files, runs no inline script and is never framed: a text of
// the traffic that slipped into markup still could not run or reach anywhere.
constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

void setCommonHeaders(httplib::Response& response)
{
    response.set_header("Content-Security-Policy", kContentSecurityPolicy);
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_header("Cache-Control", "no-store");
}

// What one page's stream has written so far.
struct Stream
{
    std::shared_ptr<PageQueue> queue;
    PageMessage state;
    bool stateSent = false;
    std::uint64_t droppedShown = 0;
    int idlePolls = 0;
};

bool write(httplib::DataSink& sink, const std::string& text)
{
    return sink.write(text.data(), text.size());
}

bool writeStream(Stream& stream, httplib::DataSink& sink)
{
    if (!stream.stateSent)
    {
        stream.stateSent = true;
        return write(sink, *stream.state);
    }
    const PageQueue::Batch batch = stream.queue->take(kStreamPoll);
    if (batch.closed)
        return false;
    if (batch.droppedSoFar != stream.droppedShown)
    {
        stream.droppedShown = batch.droppedSoFar;
        if (!write(sink, ViewHub::event("dropped", std::to_string(batch.droppedSoFar))))
            return false;
    }
    for (const auto& message: batch.messages)
    {
        if (!write(sink, *message))
            return false;
    }
    if (!batch.messages.empty())
        stream.idlePolls = 0;
    else if (++stream.idlePolls >= kKeepAliveEveryPolls)
    {
        stream.idlePolls = 0;
        return write(sink, ": keep-alive\n\n");
    }
    return true;
}

} // namespace

ListenAddress ListenAddress::parse(const std::string& text)
{
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
        throw std::invalid_argument("'" + text + "' is not ADDR:PORT");
    ListenAddress address;
    address.host = text.substr(0, colon);
    if (address.host.front() == '[' && address.host.back() == ']')
        address.host = address.host.substr(1, address.host.size() - 2);
    const std::string port = text.substr(colon + 1);
    std::size_t end = 0;
    int value = -1;
    try
    {
        value = std::stoi(port, &end);
    }
    catch (const std::exception&)
    {
    }
    if (end != port.size() || value < 0 || value > 65535 || address.host.empty())
        throw std::invalid_argument("'" + text + "' is not ADDR:PORT with a port from 0 to 65535");
    address.port = value;
    return address;
}

std::string ListenAddress::url() const
{
    const bool ipv6 = host.find(':') != std::string::npos;
    return "http://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

ViewServer::ViewServer(const ListenAddress& address, ViewHub& hub, std::size_t maxPages):
    m_hub(hub), m_address(address), m_server(std::make_unique<httplib::Server>())
{
    m_server->set_socket_options([](socket_t socket) { listenAlone(socket); });
    // httplib owns and deletes the queue it is given.
    m_server->new_task_queue = [maxPages] { return new httplib::ThreadPool(maxPages + kSpareThreads); };

    for (const auto& asset: webAssets())
    {
        const auto serve = [asset](const httplib::Request&, httplib::Response& response)
        {
            setCommonHeaders(response);
            response.set_content(asset.body.data(), asset.body.size(), std::string(asset.contentType).c_str());
        };
        m_server->Get(std::string(asset.path), serve);
        if (asset.path == kIndexPath)
            m_server->Get("/", serve);
    }
    m_server->Get("/events",
        [this](const httplib::Request&, httplib::Response& response)
        {
            setCommonHeaders(response);
            auto page = m_hub.join();
            if (!page)
            {
                response.status = 503;
                response.set_content("too many pages are open\n", "text/plain; charset=utf-8");
                return;
            }
            auto stream = std::make_shared<Stream>();
            stream->queue = page->queue;
            stream->state = page->state;
            response.set_chunked_content_provider("text/event-stream",
                [stream](std::size_t, httplib::DataSink& sink) { return writeStream(*stream, sink); },
                [this, stream](bool) { m_hub.leave(stream->queue); });
        });

    clearSocketFailure();
    const bool bound = m_address.port == 0
        ? (m_address.port = m_server->bind_to_any_port(m_address.host)) > 0
        : m_server->bind_to_port(m_address.host, m_address.port);
    if (!bound)
    {
        throw std::runtime_error(
            "cannot listen on " + address.host + ":" + std::to_string(address.port) + ": " + listenFailure());
    }
}

void ViewServer::serve()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
}

ViewServer::~ViewServer()
{
    m_hub.close();
    // Serving, if only for a moment, is what makes stop() close the listening socket.
    serve();
    // stop() only ends a server that runs already.
    for (int wait = 0; wait < kStartWaits && !m_server->is_running(); ++wait)
        std::this_thread::sleep_for(kStreamPoll / 10);
    m_server->stop();
    m_thread.join();
}

} // namespace korvalith::tool
