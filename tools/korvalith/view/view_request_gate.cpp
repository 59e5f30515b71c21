/*
 * Decides from a request's method, headers and token whether it is answered. The constructor fixes
 * the accepted Host values, and decide() then runs its checks in order, the first that fails
 * giving the status. Nothing changes after construction.
 */
#include "view_request_gate.h"

#include <algorithm>
#include <cctype>
#include <random>

namespace korvalith::tool {

namespace {

constexpr int kTokenBytes = 32;
const char* const kLoopbackNames[] = {"localhost", "127.0.0.1", "[::1]"};
const char* const kWildcardAddresses[] = {"0.0.0.0", "::"};

std::string lower(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

} // namespace

RequestGate::RequestGate(const std::string& host, int port, std::string token):
    m_token(std::move(token))
{
    // Leaves m_hosts empty, which hostAllowed() takes as any Host.
    if (std::find(std::begin(kWildcardAddresses), std::end(kWildcardAddresses), host) != std::end(kWildcardAddresses))
        return;
    const std::string suffix = ":" + std::to_string(port);
    // A Host header puts an IPv6 address in brackets, so that its colons stay apart from the
    // port's: "fe80::1" with port 8080 becomes "[fe80::1]:8080".
    const bool ipv6 = host.find(':') != std::string::npos;
    m_hosts.push_back(lower(ipv6 ? "[" + host + "]" : host) + suffix);
    for (const char* name: kLoopbackNames)
        m_hosts.push_back(name + suffix);
}

std::string RequestGate::newToken()
{
    std::random_device random;
    std::uniform_int_distribution<int> byte(0, 255);
    static const char kDigits[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < kTokenBytes; ++i)
    {
        const int value = byte(random);
        // High half first: 167 (0xa7) gives "a7", so 32 bytes make 64 digits.
        token += kDigits[value >> 4];
        token += kDigits[value & 0xf];
    }
    return token;
}

RequestGate::Decision RequestGate::decide(const Request& request) const
{
    if (request.method != "GET" && request.method != "HEAD")
        return {405, "only GET and HEAD are served"};
    if (request.hasBody)
        return {413, "a request with a body is not read"};
    if (!hostAllowed(request.host))
        return {403, "the Host is not the address of the page"};
    if (!request.origin.empty() && lower(request.origin) != "http://" + lower(request.host))
        return {403, "a request of another origin"};
    if (m_token.empty() || !request.traffic || tokenMatches(request.queryToken))
        return {};
    return {403, "no token or a wrong one: open the address that korvalith view printed"};
}

bool RequestGate::hostAllowed(std::string_view host) const
{
    return m_hosts.empty() || std::find(m_hosts.begin(), m_hosts.end(), lower(host)) != m_hosts.end();
}

bool RequestGate::tokenMatches(std::string_view candidate) const
{
    // Equal lengths keep candidate[i] in range below.
    if (candidate.size() != m_token.size() || m_token.empty())
        return false;
    // Compares every byte, whatever the first difference, so that the time tells nothing.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < m_token.size(); ++i)
        difference |= static_cast<unsigned char>(candidate[i] ^ m_token[i]);
    return difference == 0;
}

} // namespace korvalith::tool
