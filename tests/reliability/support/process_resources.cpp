/*
 * Takes the Linux snapshot of this process: memory, descriptors and threads are read from
 * /proc/self, processor time from getrusage. The readings follow one another and are not one
 * atomic view, so a busy process may change between them.
 */
#include "process_resources.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <sys/resource.h>
#include <unistd.h>

namespace korvalith::reliability {

namespace {

// The error_code overloads keep a failed listing from throwing; the count reached so far is
// returned, 0 if the directory could not be opened.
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
    // statm counts in pages: 25600 resident pages of 4096 bytes are 100 MiB.
    return residentPages * sysconf(_SC_PAGESIZE);
}

double seconds(const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; }

// Gives 0 if the status file has no such line.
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
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    resources.userCpuSeconds = seconds(usage.ru_utime);
    resources.systemCpuSeconds = seconds(usage.ru_stime);
    return resources;
}

} // namespace korvalith::reliability
