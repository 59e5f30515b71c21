// The entry point of a console program: the Universal CRT's arguments and environment, the
// module's initialisers, main(), and exit() with its result. The module's atexit functions run
// from the process's own exit, whoever calls exit().
#include "crt_sections.h"

#include <stdlib.h>

extern "C" {
enum _crt_app_type { _crt_unknown_app, _crt_console_app, _crt_gui_app };
enum _crt_argv_mode { _crt_argv_no_arguments, _crt_argv_unexpanded_arguments, _crt_argv_expanded_arguments };
__declspec(dllimport) void __cdecl _set_app_type(_crt_app_type type);
__declspec(dllimport) int __cdecl _configure_narrow_argv(_crt_argv_mode mode);
__declspec(dllimport) int __cdecl _initialize_narrow_environment(void);
__declspec(dllimport) int* __cdecl __p___argc(void);
__declspec(dllimport) char*** __cdecl __p___argv(void);
__declspec(dllimport) int __cdecl _crt_atexit(void(__cdecl* function)(void));

// The program's main(), under another name here: C++ lets no code call main itself.
int programMain(int argc, char** argv) __asm__("main");

static void __cdecl runModuleExitFunctions(void)
{
    korvalith_crt::runExitFunctions();
}

int mainCRTStartup(void)
{
    _set_app_type(_crt_console_app);
    if (_configure_narrow_argv(_crt_argv_unexpanded_arguments) != 0 || _initialize_narrow_environment() != 0)
        exit(255);
    _crt_atexit(runModuleExitFunctions);
    if (!korvalith_crt::runInitialisers())
        exit(255);
    exit(programMain(*__p___argc(), *__p___argv()));
}
}
