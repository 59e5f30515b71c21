#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvalith::tool {

/**
 * Who may read the page. The page shows personal data of the cameras' traffic, and a page of any
 * other web site in the operator's browser can reach a port on 127.0.0.1 (and, by rebinding a
 * name of its own to 127.0.0.1, even be the page's own origin). So a request is answered only
 * when it
 *   - is a GET or HEAD without a body (405, 413),
 *   - names the address the page is served at in its Host: that address, or localhost,
 *     127.0.0.1 or [::1] with its port; any Host where the server listens on all addresses (403),
 *   - comes from no other origin than its own, when it names one (403),
 *   - carries this run's token: in the query (?token=...) of the address printed at the start,
 *     or in the cookie that the answer to such a request sets (HttpOnly, SameSite=Strict), with
 *     which the browser asks for the page's files and its events (403).
 * A gate without a token (--no-token) leaves out the last check.
 */
class RequestGate
{
public:
    /** host and port: where the server listens. token: empty for none. */
    RequestGate(const std::string& host, int port, std::string token);

    /** A token of 256 random bits, as hexadecimal digits. */
    static std::string newToken();

    struct Request
    {
        std::string_view method;
        std::string_view host; //< the Host header
        std::string_view origin; //< the Origin header, empty when none
        std::string_view queryToken; //< the query's token, empty when none
        std::string_view cookies; //< the Cookie header
        bool hasBody = false;
    };

    struct Decision
    {
        int status = 0; //< 0: answer it; else the HTTP status of the refusal
        std::string reason;
        bool setCookie = false; //< the token came in the query: give it to the browser as a cookie
    };
    Decision decide(const Request& request) const;

    /** The value of the Set-Cookie header that carries the token. */
    std::string cookie() const;

private:
    bool hostAllowed(std::string_view host) const;
    bool tokenMatches(std::string_view candidate) const;
    std::string_view cookieToken(std::string_view cookies) const;

    std::vector<std::string> m_hosts; //< empty: any
    const std::string m_token;
    const std::string m_cookieName; //< with the port: the browser keeps cookies per host, not per port
};

} // namespace korvalith::tool
