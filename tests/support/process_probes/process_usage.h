#pragma once

#include <cstdint>

namespace korvalith::test {

// What this process uses right now, as the kernel counts it: on Linux from /proc/self and
// getrusage(), on Windows from the process's counters. The tests and the benchmarks read the same
// figures through these functions.

/** User and system processor time of the whole process (every thread), in seconds. */
struct ProcessorTime
{
    double user = 0;
    double system = 0;

    double total() const { return user + system; }
};
ProcessorTime processorTime();

/** Threads of the process (Linux: entries of /proc/self/task; Windows: those it owns). */
int threadCount();

/** Resident memory of the process, in bytes (Windows: its working set). */
std::int64_t residentBytes();

/** The most memory the process has had resident so far, in bytes (VmHWM; Windows: peak working set). */
std::int64_t peakResidentBytes();

/**
 * The descriptors that the process holds: entries of /proc/self/fd, less the one reading it;
 * Windows: its kernel object handles.
 */
int descriptorCount();

/** The figures above, taken at one moment. */
struct ProcessResources
{
    std::int64_t residentBytes = 0;
    std::int64_t peakResidentBytes = 0;
    int openHandles = 0; //< descriptorCount()
    int threads = 0;
    double userCpuSeconds = 0;
    double systemCpuSeconds = 0;
};

inline ProcessResources currentProcessResources()
{
    ProcessResources resources;
    resources.residentBytes = residentBytes();
    resources.peakResidentBytes = peakResidentBytes();
    // Counted before the threads: on Windows their snapshot holds a handle that is not ours.
    resources.openHandles = descriptorCount();
    resources.threads = threadCount();
    const ProcessorTime time = processorTime();
    resources.userCpuSeconds = time.user;
    resources.systemCpuSeconds = time.system;
    return resources;
}

#ifndef _WIN32

/**
 * Context switches of the whole process so far: a voluntary one is a thread going to sleep (to be
 * woken again), an involuntary one a thread put off its core (POSIX only).
 */
struct ContextSwitches
{
    std::int64_t voluntary = 0;
    std::int64_t involuntary = 0;
};
ContextSwitches processContextSwitches();

/** The address space that the process has mapped (VmSize), in bytes (POSIX only). */
std::int64_t mappedBytes();

/** The load average of the machine over the last minute, from /proc/loadavg (POSIX only). */
double loadAverage();

#endif

} // namespace korvalith::test
