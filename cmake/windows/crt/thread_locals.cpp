// The module's thread-local storage: the directory the loader reads (_tls_used, laid out by the
// linker between the .tls bounds here), the initialisers of namespace-scope thread_local objects
// run for each new thread, and the destructors of thread_local objects run when their thread
// ends, last built first.
//
// A thread that existed before a DLL was loaded never runs that DLL's thread initialisers, as
// with Visual C++'s own run-time library: our code keeps such objects function-local, which the
// compiler builds on first use in any thread.
#include <windows.h>

extern "C" {
typedef void(__cdecl* _PVFV)(void);

ULONG _tls_index = 0;

#pragma data_seg(".tls")
char _tls_start = 0;
#pragma data_seg(".tls$ZZZ")
char _tls_end = 0;
#pragma data_seg()

#pragma section(".CRT$XLA", long, read)
#pragma section(".CRT$XLC", long, read)
#pragma section(".CRT$XLD", long, read)
#pragma section(".CRT$XLZ", long, read)
#pragma section(".CRT$XDA", long, read)
#pragma section(".CRT$XDZ", long, read)
__declspec(allocate(".CRT$XLA")) PIMAGE_TLS_CALLBACK __xl_a = nullptr;
__declspec(allocate(".CRT$XLZ")) PIMAGE_TLS_CALLBACK __xl_z = nullptr;
// The compiler puts the initialisers of namespace-scope thread_local objects in .CRT$XDU.
__declspec(allocate(".CRT$XDA")) static _PVFV threadInitialisersBegin = nullptr;
__declspec(allocate(".CRT$XDZ")) static _PVFV threadInitialisersEnd = nullptr;

extern const IMAGE_TLS_DIRECTORY64 _tls_used = {
    reinterpret_cast<ULONGLONG>(&_tls_start),
    reinterpret_cast<ULONGLONG>(&_tls_end),
    reinterpret_cast<ULONGLONG>(&_tls_index),
    reinterpret_cast<ULONGLONG>(&__xl_a + 1),
    0,
    0,
};

void WINAPI __dyn_tls_init(PVOID, DWORD reason, PVOID)
{
    if (reason != DLL_PROCESS_ATTACH && reason != DLL_THREAD_ATTACH)
        return;
    for (_PVFV* initialiser = &threadInitialisersBegin + 1; initialiser < &threadInitialisersEnd; ++initialiser) {
        if (*initialiser)
            (*initialiser)();
    }
}
}

namespace {
struct ThreadExitFunction {
    _PVFV function;
    ThreadExitFunction* next;
};
thread_local ThreadExitFunction* threadExitFunctions = nullptr;

void WINAPI runThreadExitFunctions(PVOID, DWORD reason, PVOID)
{
    if (reason != DLL_THREAD_DETACH && reason != DLL_PROCESS_DETACH)
        return;
    while (ThreadExitFunction* entry = threadExitFunctions) {
        threadExitFunctions = entry->next;
        entry->function();
        HeapFree(GetProcessHeap(), 0, entry);
    }
}
} // namespace

extern "C" {
[[gnu::used]] __declspec(allocate(".CRT$XLC")) const PIMAGE_TLS_CALLBACK korvalithThreadInit = __dyn_tls_init;
[[gnu::used]] __declspec(allocate(".CRT$XLD")) const PIMAGE_TLS_CALLBACK korvalithThreadExit = runThreadExitFunctions;

// Registers the destructor of a thread_local object just built in this thread.
int __cdecl __tlregdtor(_PVFV function)
{
    auto* entry = static_cast<ThreadExitFunction*>(HeapAlloc(GetProcessHeap(), 0, sizeof(ThreadExitFunction)));
    if (!entry)
        return -1;
    entry->function = function;
    entry->next = threadExitFunctions;
    threadExitFunctions = entry;
    return 0;
}
}
