/* The Universal CRT's <io.h> as Wine's gives it, less two macros and with one name more:
 * - Wine defines the POSIX names open and sopen as macros for _open and _sopen, which rename every
 *   member function called open in code that includes <io.h>; the Universal CRT declares them as
 *   functions, which Visual C++'s oldnames.lib maps. They are no macros here (code for Windows
 *   calls _open).
 * - _access_s, access with an error number. */
#pragma once
#include_next <io.h>
#undef open
#undef sopen

#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP errno_t __cdecl _access_s(const char*, int);
#ifdef __cplusplus
}
#endif
