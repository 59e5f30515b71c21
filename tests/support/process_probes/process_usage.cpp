/*
 * Reads the figures of this process from /proc/self and getrusage(), and the machine's load from
 * /proc/loadavg. Each call takes a fresh reading and keeps no state. Threads and descriptors are
 * counted as directory entries, while the resident and mapped sizes are page counts multiplied by
 * the page size.
 */
#include "process_usage.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <sys/resource.h>
#include <unistd.h>

namespace korvalith::test {

namespace {

// A directory that cannot be opened gives 0, and an error on the way ends the count there, since
// the error_code overloads do not throw.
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

double seconds(const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; }

rusage ownUsage()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage;
}

/** The first two figures of /proc/self/statm: the pages mapped and the pages resident. */
struct MemoryPages
{
    std::int64_t mapped = 0;
    std::int64_t resident = 0;
};

MemoryPages memoryPages()
{
    std::ifstream statm("/proc/self/statm");
    // Both fields stay 0 if the file cannot be opened.
    MemoryPages pages;
    statm >> pages.mapped >> pages.resident;
    return pages;
}

} // namespace

ProcessorTime processorTime()
{
    const rusage usage = ownUsage();
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

int threadCount()
{
    return countEntries("/proc/self/task");
}

std::int64_t residentBytes()
{
    // For example, 1000 resident pages of 4096 bytes are 4096000 bytes.
    return memoryPages().resident * ::sysconf(_SC_PAGESIZE);
}

std::int64_t peakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    const std::string key = "VmHWM:";
    for (std::string line; std::getline(status, line);)
    {
        // stoll() skips the blanks after the key and stops before the unit: "VmHWM:  2048 kB"
        // gives 2048 * 1024 = 2097152.
        if (line.compare(0, key.size(), key) == 0)
            return std::stoll(line.substr(key.size())) * 1024; //< in kB
    }
    return 0;
}

int descriptorCount()
{
    // The iteration itself holds one descriptor of /proc/self/fd open; it is not ours to count.
    return countEntries("/proc/self/fd") - 1;
}

ContextSwitches processContextSwitches()
{
    const rusage usage = ownUsage();
    return {usage.ru_nvcsw, usage.ru_nivcsw};
}

std::int64_t mappedBytes()
{
    return memoryPages().mapped * ::sysconf(_SC_PAGESIZE);
}

double loadAverage()
{
    std::ifstream loadavg("/proc/loadavg");
    double oneMinute = 0;
    loadavg >> oneMinute;
    return oneMinute;
}

} // namespace korvalith::test
