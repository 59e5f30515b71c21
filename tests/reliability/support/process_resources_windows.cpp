/*
 * Takes the Windows snapshot of this process through the Win32 process, memory and tool help
 * functions. Each helper turns a failed call into zeros instead of an error, so a zero in the
 * result can also mean that the reading failed.
 */
#include "process_resources.h"

#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

namespace korvalith::reliability {

namespace {

PROCESS_MEMORY_COUNTERS memoryCounters()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return PROCESS_MEMORY_COUNTERS{};
    return counters;
}

int openHandles()
{
    DWORD count = 0;
    return GetProcessHandleCount(GetCurrentProcess(), &count) ? static_cast<int>(count) : 0;
}

/** Windows lists the threads of every process at once; ours are those it names as their owner. */
int threads()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    const DWORD self = GetCurrentProcessId();
    int count = 0;
    THREADENTRY32 entry{};
    // Thread32First fails unless the structure's size is set beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    {
        if (entry.th32OwnerProcessID == self)
            ++count;
    }
    // Without this each call would leave one more handle open and raise the very count that is
    // being watched.
    CloseHandle(snapshot);
    return count;
}

double seconds(const FILETIME& time) //< in units of 100 ns
{
    // The two 32-bit halves are joined into one 64-bit count before scaling: high 0 and low
    // 15000000 give 1.5 s.
    return static_cast<double>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e7;
}

} // namespace

ProcessResources currentProcessResources()
{
    ProcessResources resources;
    const PROCESS_MEMORY_COUNTERS memory = memoryCounters();
    resources.residentBytes = static_cast<std::int64_t>(memory.WorkingSetSize);
    resources.peakResidentBytes = static_cast<std::int64_t>(memory.PeakWorkingSetSize);
    // Taken before the thread snapshot, whose handle is not ours to count.
    resources.openHandles = openHandles();
    resources.threads = threads();
    FILETIME created{}, exited{}, kernel{}, user{};
    if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
    {
        resources.userCpuSeconds = seconds(user);
        resources.systemCpuSeconds = seconds(kernel);
    }
    return resources;
}

} // namespace korvalith::reliability
