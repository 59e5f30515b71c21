/*
 * Moves the calling process into a new network namespace and then sets that namespace's loopback
 * interface up. A failed step prints the text of errno and ends the process, so a return means
 * that both steps succeeded.
 */
#include "private_network.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvalith::test {

namespace {

[[noreturn]] void fail(const char* step)
{
    std::fprintf(stderr, "private network: %s failed: %s\n", step, std::strerror(errno));
    std::exit(EXIT_FAILURE);
}

/** A new namespace's loopback interface starts down. */
void bringLoopbackUp()
{
    const int socketFd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (socketFd < 0)
        fail("socket");

    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (::ioctl(socketFd, SIOCGIFFLAGS, &request) < 0)
        fail("reading the flags of lo");
    // IFF_UP is added to the flags just read, because SIOCSIFFLAGS writes the whole set and would
    // drop the others.
    request.ifr_flags |= IFF_UP;
    if (::ioctl(socketFd, SIOCSIFFLAGS, &request) < 0)
        fail("bringing lo up");
    ::close(socketFd);
}

} // namespace

void enterPrivateNetwork()
{
    if (::unshare(CLONE_NEWNET) != 0)
        fail("unshare(CLONE_NEWNET)");
    bringLoopbackUp();
}

} // namespace korvalith::test
