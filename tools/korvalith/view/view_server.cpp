#include "view_server.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <utility>

#include <httplib.h>

#include "view_assets.h"
#include "view_connection_reader.h"
#include "view_head_stream.h"
#include "view_hub.h"

namespace korvalith::tool {

namespace {

/** How often an idle stream writes a comment, which finds a closed page and keeps proxies open. */
constexpr auto kStreamPoll = std::chrono::milliseconds(500);
constexpr int kKeepAliveEveryPolls = 20;
/** Threads beyond the pages' streams, for the files and the requests of pages being refused. */
constexpr std::size_t kSpareThreads = 8;
constexpr const char* kIndexPath = "/index.html";
/** How long a write waits for a client that takes nothing, before its connection is given up. */
constexpr auto kWriteWait = std::chrono::seconds(5);
constexpr const char* kTokenParameter = "token";
/** The page's stream of the traffic: what the token guards. */
constexpr const char* kEventsPath = "/events";

/**
 * The page loads nothing but its own files, runs no inline script and is never framed: a text of
 * the traffic that slipped into markup still could not run or reach anywhere.
 */
constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

/** On every answer, refusals and 404s too. */
const std::pair<const char*, const char*> kSecurityHeaders[] = {
    {"Content-Security-Policy", kContentSecurityPolicy},
    {"X-Content-Type-Options", "nosniff"},
    {"X-Frame-Options", "DENY"},
    {"Referrer-Policy", "no-referrer"},
    {"Cross-Origin-Resource-Policy", "same-origin"},
    {"Cache-Control", "no-store"},
};

void setSecurityHeaders(httplib::Response& response)
{
    for (const auto& [name, value]: kSecurityHeaders)
        response.set_header(name, value);
}

/** The answer to a head that broke a bound, which httplib never sees. */
std::string refusal(int status, const char* reason)
{
    // Written by hand, without the handler that adds the security headers to httplib's answers, so
    // they are added here.
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    for (const auto& [name, value]: kSecurityHeaders)
        text += std::string(name) + ": " + value + "\r\n";
    return text + "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

void refuse(httplib::Response& response, int status, const std::string& reason)
{
    response.status = status;
    response.set_content(reason + "\n", "text/plain; charset=utf-8");
}

bool hasBody(const httplib::Request& request)
{
    const auto length = request.get_header_value("Content-Length");
    return request.has_header("Transfer-Encoding") || (!length.empty() && length != "0");
}

/** What one page's stream has written so far. */
struct PageStream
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

// Writes one round of the stream and returns whether to go on: false, after a failed write or a
// closed queue, ends the response. The first round sends the state without waiting; a later one
// waits up to kStreamPoll for messages.
bool writeStream(PageStream& stream, httplib::DataSink& sink)
{
    if (!stream.stateSent)
    {
        stream.stateSent = true;
        return write(sink, *stream.state);
    }
    const PageQueue::Batch batch = stream.queue->take(kStreamPoll);
    if (batch.closed)
        return false;
    // The count is a running total: a page that was told 3 and then loses 2 more is told 5. It
    // goes out before the batch because the dropped messages were older than those still queued.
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
    // The last colon splits, so those of an IPv6 address stay in the host: "[::1]:8090" gives
    // "[::1]" and "8090", and the brackets are taken off below.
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
    // A text that stoi() rejects or a number too large for int leaves value at -1; "80x" stops at
    // 2 of 3 characters, and "[]:80" fails on the empty host.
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

/**
 * httplib answers the requests: routing, the files, the streams. Its own accept loop and request
 * reading are not used; ConnectionReader does both, with bounds, and answer() hands httplib one
 * connection with its head read already.
 */
class ViewServer::Http: public httplib::Server
{
public:
    /** One request, then the connection closes. */
    void answer(httplib::Stream& stream)
    {
        bool closed = false;
        process_request(stream, /*close_connection*/ true, closed, nullptr);
    }

    socket_t listeningSocket() const { return svr_sock_; }

    /** The streams end once the listening socket is gone. */
    void stopListening()
    {
        const socket_t socket = svr_sock_.exchange(INVALID_SOCKET);
        if (socket != INVALID_SOCKET)
            view_socket::close(socket);
    }
};

ViewServer::ViewServer(const ListenAddress& address, ViewHub& hub, std::size_t maxPages, std::string token):
    m_hub(hub),
    m_address(address),
    m_token(std::move(token)),
    m_http(std::make_unique<Http>()),
    m_connections(ConnectionLimit::forDescriptorLimit(view_socket::descriptorLimit())),
    m_threads(maxPages + kSpareThreads)
{
    m_http->set_socket_options([](socket_t socket) { view_socket::listenAlone(socket); });
    for (const auto& asset: webAssets())
    {
        const auto serve = [asset](const httplib::Request&, httplib::Response& response)
        { response.set_content(asset.body.data(), asset.body.size(), std::string(asset.contentType).c_str()); };
        m_http->Get(std::string(asset.path), serve);
        if (asset.path == kIndexPath)
            m_http->Get("/", serve);
    }
    m_http->Get(kEventsPath,
        [this](const httplib::Request&, httplib::Response& response)
        {
            auto page = m_hub.join();
            if (!page)
            {
                refuse(response, 503, "too many pages are open");
                return;
            }
            auto stream = std::make_shared<PageStream>();
            stream->queue = page->queue;
            stream->state = page->state;
            response.set_chunked_content_provider("text/event-stream",
                [stream](std::size_t, httplib::DataSink& sink) { return writeStream(*stream, sink); },
                [this, stream](bool) { m_hub.leave(stream->queue); });
        });
    // Before any body could be read: a client waiting for "100 Continue" gets the refusal instead.
    m_http->set_expect_100_continue_handler(
        [](const httplib::Request&, httplib::Response& response)
        {
            refuse(response, 413, "a request with a body is not read");
            return response.status;
        });
    m_http->set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response)
        {
            const auto decision = m_gate->decide({request.method, request.get_header_value("Host"),
                request.get_header_value("Origin"), request.get_param_value(kTokenParameter),
                request.path == kEventsPath, hasBody(request)});
            if (decision.status == 0)
                return httplib::Server::HandlerResponse::Unhandled;
            refuse(response, decision.status, decision.reason);
            return httplib::Server::HandlerResponse::Handled;
        });
    m_http->set_post_routing_handler(
        [](const httplib::Request&, httplib::Response& response) { setSecurityHeaders(response); });

    view_socket::clearFailure();
    const bool bound = m_address.port == 0
        ? (m_address.port = m_http->bind_to_any_port(m_address.host)) > 0
        : m_http->bind_to_port(m_address.host, m_address.port);
    if (!bound)
    {
        throw std::runtime_error(
            "cannot listen on " + address.host + ":" + std::to_string(address.port) + ": " + view_socket::listenFailure());
    }
    m_gate = std::make_unique<RequestGate>(m_address.host, m_address.port, m_token);
}

std::string ViewServer::pageUrl() const
{
    return m_address.url() + (m_token.empty() ? "" : "?" + std::string(kTokenParameter) + "=" + m_token);
}

void ViewServer::serve()
{
    if (m_reader)
        return;
    m_workers = std::make_unique<httplib::ThreadPool>(m_threads);
    m_reader.emplace(
        [this](const StopSignal& stop)
        {
            ConnectionReader reader(m_http->listeningSocket(), m_connections, {},
                [this](socket_t socket, RequestHead head)
                {
                    auto job = std::make_shared<std::pair<socket_t, RequestHead>>(socket, std::move(head));
                    m_workers->enqueue([this, job] { answer(job->first, std::move(job->second)); });
                });
            reader.run(stop);
        });
}

void ViewServer::answer(socket_t socket, RequestHead head)
{
    const int refused = RequestHead::httpStatus(head.status());
    HeadStream stream(socket, head.text(), kWriteWait);
    if (refused != 0)
        stream.writeAll(refusal(refused, refused == 414 ? "URI Too Long" : "Request Header Fields Too Large"));
    else
        m_http->answer(stream);
    // The worker closes the socket after either kind of answer, and only then does the connection
    // stop counting toward the limit.
    view_socket::close(socket);
    m_connections.close();
}

ViewServer::~ViewServer()
{
    // The order matters. The hub closes first to end the streams; the reader stops before the
    // listening socket and the workers go, since it uses both; shutdown() comes last because it
    // waits for the answers still running.
    m_hub.close();
    if (m_reader)
        m_reader->stop();
    m_http->stopListening();
    if (m_workers)
        m_workers->shutdown();
}

} // namespace korvalith::tool
