#include "process_resources.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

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

std::int64_t peakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    const std::string key = "VmHWM:";
    for (std::string line; std::getline(status, line);)
    {
        if (line.compare(0, key.size(), key) == 0)
            return std::stoll(line.substr(key.size())) * 1024; //< in kB
    }
    return 0;
}

} // namespace

ProcessResources currentProcessResources()
{
    ProcessResources resources;
    resources.residentBytes = residentBytes();
    resources.peakResidentBytes = peakResidentBytes();
    // The iteration itself holds one handle of /proc/self/fd open; it is not ours to count.
    resources.openHandles = countEntries("/proc/self/fd") - 1;
    resources.threads = countEntries("/proc/self/task");
    return resources;
}

} // namespace korvalith::reliability
