#include "process_resources.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include <sys/resource.h>
#include <unistd.h>

namespace korvalith::reliability {

namespace {

int countEntries(const char* directory)
{
    std::error_code error;
    int count = 0;
    for (auto it = std::filesystem::directory_iterator(directory, error);
        !error && it != std::filesystem::directory_iterator();
        it.increment(error))
    {
        ++count;
    }
    return count;
}

std::int64_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::int64_t totalPages = 0;
    std::int64_t residentPages = 0;
    statm >> totalPages >> residentPages;
    return residentPages * sysconf(_SC_PAGESIZE);
}

double seconds(const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; }

} // namespace

ProcessResources currentProcessResources()
{
    ProcessResources resources;
    resources.residentBytes = residentBytes();
    // The iteration itself holds one handle of /proc/self/fd open; it is not ours to count.
    resources.openHandles = countEntries("/proc/self/fd") - 1;
    resources.threads = countEntries("/proc/self/task");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    resources.userCpuSeconds = seconds(usage.ru_utime);
    resources.systemCpuSeconds = seconds(usage.ru_stime);
    return resources;
}

} // namespace korvalith::reliability
