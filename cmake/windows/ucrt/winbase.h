/* Differences of Wine's <winbase.h> from the Windows SDK's that libc++'s <filesystem> and the
 * tests meet:
 * - The SDK defines the DeleteFile macro before FILE_DISPOSITION_INFO, whose member DeleteFile
 *   therefore takes the macro's name (DeleteFileA or DeleteFileW), the name code uses; Wine defines
 *   the macro after. Defined first here, the member gets the SDK's name.
 * - SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE (Windows 10's developer mode), which Wine lacks.
 * - GetProcessHandleCount(), which Wine's kernel32.dll exports and its header does not declare. */
#pragma once
#ifdef UNICODE
#define DeleteFile DeleteFileW
#else
#define DeleteFile DeleteFileA
#endif
#include_next <winbase.h>

#ifndef SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
#define SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE 0x2
#endif

#ifdef __cplusplus
extern "C" {
#endif
WINBASEAPI BOOL WINAPI GetProcessHandleCount(HANDLE, PDWORD);
#ifdef __cplusplus
}
#endif
