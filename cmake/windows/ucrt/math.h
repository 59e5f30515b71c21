/* In C++ the Universal CRT's <math.h> gives the C99 classification and comparison macros as
 * function templates, and libc++ relies on that (it takes them into std with using-declarations);
 * Wine's <math.h> has only the macros. Here they are the templates, for every arithmetic type,
 * integers classified as double. */
#pragma once
#include_next <math.h>

#ifdef __cplusplus
#undef isfinite
#undef isinf
#undef isnan
#undef isnormal
#undef isgreater
#undef isgreaterequal
#undef isless
#undef islessequal
#undef islessgreater
#undef isunordered

extern "C++" {
inline float __ucrt_floating(float x) noexcept { return x; }
inline double __ucrt_floating(double x) noexcept { return x; }
inline long double __ucrt_floating(long double x) noexcept { return x; }
template <class T> inline double __ucrt_floating(T x) noexcept { return static_cast<double>(x); }

template <class T> inline bool isfinite(T x) noexcept { return __builtin_isfinite(__ucrt_floating(x)); }
template <class T> inline bool isinf(T x) noexcept { return __builtin_isinf(__ucrt_floating(x)); }
template <class T> inline bool isnan(T x) noexcept { return __builtin_isnan(__ucrt_floating(x)); }
template <class T> inline bool isnormal(T x) noexcept { return __builtin_isnormal(__ucrt_floating(x)); }

template <class T, class U> inline bool isgreater(T x, U y) noexcept
{ return __builtin_isgreater(__ucrt_floating(x), __ucrt_floating(y)); }
template <class T, class U> inline bool isgreaterequal(T x, U y) noexcept
{ return __builtin_isgreaterequal(__ucrt_floating(x), __ucrt_floating(y)); }
template <class T, class U> inline bool isless(T x, U y) noexcept
{ return __builtin_isless(__ucrt_floating(x), __ucrt_floating(y)); }
template <class T, class U> inline bool islessequal(T x, U y) noexcept
{ return __builtin_islessequal(__ucrt_floating(x), __ucrt_floating(y)); }
template <class T, class U> inline bool islessgreater(T x, U y) noexcept
{ return __builtin_islessgreater(__ucrt_floating(x), __ucrt_floating(y)); }
template <class T, class U> inline bool isunordered(T x, U y) noexcept
{ return __builtin_isunordered(__ucrt_floating(x), __ucrt_floating(y)); }
}
#endif
