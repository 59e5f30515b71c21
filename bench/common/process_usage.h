#pragma once

#include <cstdint>

namespace korvalith::bench {

/** User plus system CPU time of the whole process (every thread), in seconds. */
double processCpuSeconds();

/**
 * Context switches of the whole process so far: a voluntary one is a thread going to sleep (to be
 * woken again), an involuntary one a thread put off its core.
 */
struct ContextSwitches
{
    std::int64_t voluntary = 0;
    std::int64_t involuntary = 0;
};
ContextSwitches processContextSwitches();

/** Threads of the process, from /proc/self/task. */
int threadCount();

/** The load average of the machine over the last minute, from /proc/loadavg. */
double loadAverage();

/** Resident memory of the process, in KiB. */
std::int64_t residentKib();

/** The most memory the process has had resident so far (VmHWM), in KiB. */
std::int64_t peakResidentKib();

/** File descriptors that the process holds (entries of /proc/self/fd, less the one reading it). */
int descriptorCount();

/**
 * Whether something listens on the TCP port of 127.0.0.1. Asked by connecting, never by binding,
 * so that the question cannot take the port away from a listener that is just starting.
 */
bool loopbackPortListening(int port);

/** A TCP port of 127.0.0.1 that the system had free a moment ago. */
int freeLoopbackPort();

} // namespace korvalith::bench
