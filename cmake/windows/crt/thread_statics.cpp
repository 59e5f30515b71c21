// The guards of function-local statics, which the compiler makes thread-safe in the Visual C++
// form: a guard is 0 until its static is built, -1 while one thread builds it, and afterwards the
// epoch at which it was built. A thread whose own epoch is at least a guard's has seen that static
// built and skips the calls; any other asks _Init_thread_header(), which waits while another
// thread builds it and tells the caller whether to build it itself.
#include <limits.h>
#include <windows.h>

namespace {
SRWLOCK guardLock = SRWLOCK_INIT;
CONDITION_VARIABLE guardBuilt = CONDITION_VARIABLE_INIT;
constexpr int unbuilt = 0;
constexpr int building = -1;
} // namespace

extern "C" {
int _Init_global_epoch = INT_MIN;
thread_local int _Init_thread_epoch = INT_MIN;

void __cdecl _Init_thread_header(int* guard)
{
    AcquireSRWLockExclusive(&guardLock);
    while (*guard == building)
        SleepConditionVariableSRW(&guardBuilt, &guardLock, INFINITE, 0);
    if (*guard == unbuilt)
        *guard = building;
    else
        _Init_thread_epoch = _Init_global_epoch;
    ReleaseSRWLockExclusive(&guardLock);
}

void __cdecl _Init_thread_footer(int* guard)
{
    AcquireSRWLockExclusive(&guardLock);
    *guard = ++_Init_global_epoch;
    _Init_thread_epoch = _Init_global_epoch;
    ReleaseSRWLockExclusive(&guardLock);
    WakeAllConditionVariable(&guardBuilt);
}

// The constructor threw: the next thread to arrive builds it.
void __cdecl _Init_thread_abort(int* guard)
{
    AcquireSRWLockExclusive(&guardLock);
    *guard = unbuilt;
    ReleaseSRWLockExclusive(&guardLock);
    WakeAllConditionVariable(&guardBuilt);
}
}
