#pragma once

#include <cstdint>

namespace korvalith::reliability {

/**
 * What this process holds right now, as the kernel counts it: on Linux from /proc/self, on Windows
 * its working set, handle count and the threads it owns; and the processor time it has used.
 */
struct ProcessResources
{
    std::int64_t residentBytes = 0;
    std::int64_t peakResidentBytes = 0; //< the most resident so far (VmHWM; Windows: peak working set)
    int openHandles = 0; //< entries of /proc/self/fd; Windows: kernel object handles
    int threads = 0; //< entries of /proc/self/task
    double userCpuSeconds = 0;
    double systemCpuSeconds = 0;
};

ProcessResources currentProcessResources();

} // namespace korvalith::reliability
