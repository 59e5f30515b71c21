/*
 * Reads the process figures from the counters of Windows, and the thread count from a snapshot of
 * the whole system. A call that fails gives zeros instead of an exception, so a 0 can also mean
 * that the figure could not be read.
 */
#include "process_usage.h"

#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

namespace korvalith::test {

namespace {

PROCESS_MEMORY_COUNTERS memoryCounters()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return PROCESS_MEMORY_COUNTERS{};
    return counters;
}

double seconds(const FILETIME& time) //< in units of 100 ns
{
    // The two 32-bit halves are joined before the division: high 1 and low 0 make 4294967296
    // units, about 429.5 s. Without the cast, the shift by 32 would exceed the width of a DWORD.
    return static_cast<double>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e7;
}

} // namespace

ProcessorTime processorTime()
{
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return {};
    // GetProcessTimes() gives kernel time before user time, while ProcessorTime begins with user.
    return {seconds(user), seconds(kernel)};
}

/** Windows lists the threads of every process at once; ours are those it names as their owner. */
int threadCount()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    const DWORD self = GetCurrentProcessId();
    int count = 0;
    THREADENTRY32 entry{};
    // Thread32First() fails if the size is not set beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    {
        if (entry.th32OwnerProcessID == self)
            ++count;
    }
    CloseHandle(snapshot);
    return count;
}

std::int64_t residentBytes()
{
    return static_cast<std::int64_t>(memoryCounters().WorkingSetSize);
}

std::int64_t peakResidentBytes()
{
    return static_cast<std::int64_t>(memoryCounters().PeakWorkingSetSize);
}

int descriptorCount()
{
    DWORD count = 0;
    return GetProcessHandleCount(GetCurrentProcess(), &count) ? static_cast<int>(count) : 0;
}

} // namespace korvalith::test
