/* The Universal CRT's <crtdbg.h> names that Wine's lacks: the report file, whose setting is no
 * call at all outside debug builds, and its special values. */
#pragma once
#include_next <crtdbg.h>

typedef void* _HFILE;
#define _CRTDBG_INVALID_HFILE ((_HFILE)(intptr_t)-1)
#define _CRTDBG_HFILE_ERROR ((_HFILE)(intptr_t)-2)
#define _CRTDBG_FILE_STDOUT ((_HFILE)(intptr_t)-4)
#define _CRTDBG_FILE_STDERR ((_HFILE)(intptr_t)-5)
#define _CRTDBG_REPORT_FILE ((_HFILE)(intptr_t)-6)

#ifndef _DEBUG
#define _CrtSetReportFile(t, f) ((_HFILE)0)
#else
#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP _HFILE __cdecl _CrtSetReportFile(int, _HFILE);
#ifdef __cplusplus
}
#endif
#endif
