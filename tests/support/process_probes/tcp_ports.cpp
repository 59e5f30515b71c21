/*
 * Answers questions about a TCP port from outside the program that holds it: one function tries a
 * connection, the other reads the kernel's connection table. Neither binds the port, and they
 * share no state.
 */
#include "tcp_ports.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvalith::test {

namespace {

/** A TCP socket, closed when it goes. */
class TcpSocket
{
public:
    TcpSocket(): m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {}
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;
    ~TcpSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    int fd() const { return m_fd; }

private:
    int m_fd;
};

sockaddr_in addressOf(std::uint32_t host, int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(host);
    return address;
}

} // namespace

bool loopbackPortListening(int port)
{
    const TcpSocket socket;
    if (socket.fd() < 0)
        return false;
    const sockaddr_in address = addressOf(INADDR_LOOPBACK, port);
    // The descriptor closes on return, so a listener that was found sees a peer that connects and
    // leaves without sending a byte.
    return ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

std::optional<TcpConnectionCounts> tcpConnectionsOnPort(int port)
{
    // Each line after the heading: "sl local_address rem_address st ...", the addresses as
    // HEXADDRESS:HEXPORT, the state in hex.
    constexpr int kTimeWait = 0x06;
    constexpr int kListen = 0x0A;
    // The port is the hex number after the colon: "0100007F:1F90" gives 8080.
    const auto portOf = [](const std::string& address)
        { return static_cast<int>(std::stoul(address.substr(address.find(':') + 1), nullptr, 16)); };
    std::ifstream table("/proc/net/tcp");
    std::string line;
    // A table that cannot be opened fails here already; one with just its heading gives zero
    // counts instead.
    if (!std::getline(table, line))
        return std::nullopt;
    TcpConnectionCounts counts;
    while (std::getline(table, line))
    {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // The check for an empty state comes first, because portOf would throw on the missing
        // fields of a short line. A connection with both ends in this network has a line for each
        // end, and each line counts.
        if (state.empty() || (portOf(local) != port && portOf(remote) != port))
            continue;
        const int code = std::stoi(state, nullptr, 16);
        if (code == kTimeWait)
            ++counts.closed;
        else if (code != kListen)
            ++counts.open;
    }
    return counts;
}

} // namespace korvalith::test
