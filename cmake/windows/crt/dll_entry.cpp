// The entry point of a DLL: the module's initialisers when it is loaded, its atexit functions
// when it is unloaded (or the process ends with it loaded).
#include "crt_sections.h"

#include <windows.h>

extern "C" BOOL WINAPI _DllMainCRTStartup(HINSTANCE, DWORD reason, LPVOID)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        return korvalith_crt::runInitialisers() ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
        korvalith_crt::runExitFunctions();
        return TRUE;
    default:
        return TRUE;
    }
}
