// A flood of connections to an ingest port from one address, in a process of its own so that
// its descriptors are not the tested process's: `korvalith_connect_flood SOURCE PORT COUNT
// [handshake]`. Raises its own descriptor limit, connects COUNT times (each peer greeting and
// going silent with `handshake`, else saying nothing), prints "connected N" and holds the
// connections until its standard input closes.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "raw_ingest_peer.h"

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const std::string source = argv[1];
    const int port = std::atoi(argv[2]);
    const int count = std::atoi(argv[3]);
    const bool handshake = argc > 4 && std::string(argv[4]) == "handshake";

    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);

    std::vector<korvalith::test::RawIngestPeer> peers;
    int connected = 0;
    for (int i = 0; i < count; ++i)
    {
        peers.emplace_back(source, port);
        if (peers.back().connected() && (!handshake || peers.back().sendNullHandshake()))
            ++connected;
    }
    std::printf("connected %d\n", connected);
    std::fflush(stdout);

    char byte = 0;
    while (read(STDIN_FILENO, &byte, 1) > 0)
    {
    }
    return 0;
}
