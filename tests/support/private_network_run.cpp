#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "private_network.h"

// Runs a command in a network of its own, with only the loopback interface:
//   korvalith_private_network_run PROGRAM [ARGUMENT...]
// For the tests that are not test programs of ours (the browser tests) and start an engine.
int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    korvalith::test::enterPrivateNetwork();
    ::execvp(argv[1], argv + 1);
    std::fprintf(stderr, "%s: cannot run %s: %s\n", argv[0], argv[1], std::strerror(errno));
    return 127;
}
