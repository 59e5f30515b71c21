#pragma once

#include <cstdint>

namespace korvalith::reliability {

/** What this process holds right now, as the kernel counts it (Linux /proc/self). */
struct ProcessResources
{
    std::int64_t residentBytes = 0;
    std::int64_t peakResidentBytes = 0; //< the most resident so far (VmHWM)
    int openHandles = 0; //< entries of /proc/self/fd
    int threads = 0; //< entries of /proc/self/task
};

ProcessResources currentProcessResources();

} // namespace korvalith::reliability
