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
 *   - carries this run's token in its query (?token=...), when it asks for the traffic: the
 *     page's stream of events (403). The page's own files are the same for everyone and hold none
 *     of it.
 * The token never goes into a cookie: the browser would send it to every server on the same host,
 * whatever its port. The page takes it from the address printed at the start, keeps it in its
 * tab's session storage, which is the page's origin's alone, takes it out of the address bar and
 * passes it to its stream itself.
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
        bool traffic = false; //< asks for the traffic (the page's stream), which needs the token
        bool hasBody = false;
    };

    struct Decision
    {
        int status = 0; //< 0: answer it; else the HTTP status of the refusal
        std::string reason;
    };
    Decision decide(const Request& request) const;

private:
    bool hostAllowed(std::string_view host) const;
    bool tokenMatches(std::string_view candidate) const;

    std::vector<std::string> m_hosts; //< empty: any
    const std::string m_token;
};

} // namespace korvalith::tool
