#pragma once

#include <sys/types.h>

namespace korvalith::test {

/**
 * Another process that listens on a TCP port of all interfaces, as a foreign service on the
 * server's host would: nobody else can bind that port until it is freed (POSIX only).
 */
class PortHolderProcess
{
public:
    /** Returns once the child listens; throws std::system_error if it cannot. */
    explicit PortHolderProcess(int port);

    /** Frees the port, if not done yet. */
    ~PortHolderProcess();

    PortHolderProcess(const PortHolderProcess&) = delete;
    PortHolderProcess& operator=(const PortHolderProcess&) = delete;

    /** Kills the child and reaps it: the port is free when this returns. */
    void free();

private:
    pid_t m_pid = -1;
};

} // namespace korvalith::test
