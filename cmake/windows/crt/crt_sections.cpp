#include "crt_sections.h"

// No <stdlib.h>: it declares atexit() as imported from ucrtbase.dll, whose table is the
// process's; the module's own is defined here.
// The Universal CRT's own calls behind a module's start-up and end.
extern "C" {
typedef void(__cdecl* _PVFV)(void);
typedef int(__cdecl* _onexit_t)(void);
typedef int(__cdecl* _PIFV)(void);
typedef struct _onexit_table_t {
    _PVFV* _first;
    _PVFV* _last;
    _PVFV* _end;
} _onexit_table_t;
__declspec(dllimport) void __cdecl _initterm(_PVFV* first, _PVFV* last);
__declspec(dllimport) int __cdecl _initterm_e(_PIFV* first, _PIFV* last);
__declspec(dllimport) int __cdecl _initialize_onexit_table(_onexit_table_t* table);
__declspec(dllimport) int __cdecl _register_onexit_function(_onexit_table_t* table, _onexit_t function);
__declspec(dllimport) int __cdecl _execute_onexit_table(_onexit_table_t* table);
}

// The linker sorts the parts of a section by the text after '$': the compiler puts the C
// initialisers in .CRT$XIU and the C++ ones in .CRT$XCU, between these bounds.
#pragma section(".CRT$XIA", long, read)
#pragma section(".CRT$XIZ", long, read)
#pragma section(".CRT$XCA", long, read)
#pragma section(".CRT$XCZ", long, read)
__declspec(allocate(".CRT$XIA")) static _PIFV cInitialisersBegin[] = {nullptr};
__declspec(allocate(".CRT$XIZ")) static _PIFV cInitialisersEnd[] = {nullptr};
__declspec(allocate(".CRT$XCA")) static _PVFV cxxInitialisersBegin[] = {nullptr};
__declspec(allocate(".CRT$XCZ")) static _PVFV cxxInitialisersEnd[] = {nullptr};

// The module's own atexit table: a DLL's static objects end when the DLL is unloaded, not when the
// process exits.
static _onexit_table_t exitTable;

extern "C" {
// Present in every module that uses floating point, as Visual C++'s run-time library defines it.
int _fltused = 0x9875;

int __cdecl atexit(void(__cdecl* function)(void))
{
    return _register_onexit_function(&exitTable, reinterpret_cast<_onexit_t>(function)) == 0 ? 0 : -1;
}
}

namespace korvalith_crt {

bool runInitialisers()
{
    _initialize_onexit_table(&exitTable);
    if (_initterm_e(cInitialisersBegin, cInitialisersEnd) != 0)
        return false;
    _initterm(cxxInitialisersBegin, cxxInitialisersEnd);
    return true;
}

void runExitFunctions()
{
    _execute_onexit_table(&exitTable);
}

} // namespace korvalith_crt
