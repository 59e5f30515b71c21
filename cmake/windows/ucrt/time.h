/* The Universal CRT's <time.h> names that Wine's lacks: the C11 time of day (struct timespec and
 * timespec_get(), the inline form over the exported _timespec64_get()), the locale form of
 * strftime, and localtime_s and gmtime_s, the inline forms over _localtime64_s and _gmtime64_s. */
#pragma once
#include_next <time.h>

#ifndef TIME_UTC
#define TIME_UTC 1
#endif

#ifdef __cplusplus
extern "C" {
#endif
struct _timespec64 {
    __time64_t tv_sec;
    long tv_nsec;
};
struct timespec {
    time_t tv_sec;
    long tv_nsec;
};
_ACRTIMP int __cdecl _timespec64_get(struct _timespec64*, int);
_ACRTIMP size_t __cdecl _strftime_l(char*, size_t, const char*, const struct tm*, _locale_t);
_ACRTIMP errno_t __cdecl _localtime64_s(struct tm*, const __time64_t*);
_ACRTIMP errno_t __cdecl _gmtime64_s(struct tm*, const __time64_t*);
static __inline errno_t __cdecl localtime_s(struct tm* parts, const time_t* time)
{
    return _localtime64_s(parts, time);
}
static __inline errno_t __cdecl gmtime_s(struct tm* parts, const time_t* time)
{
    return _gmtime64_s(parts, time);
}
static __inline int __cdecl timespec_get(struct timespec* moment, int base)
{
    return _timespec64_get((struct _timespec64*)moment, base);
}
#ifdef __cplusplus
}
#endif
