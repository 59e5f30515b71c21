/* The Universal CRT's <math.h> names that Wine's lacks:
 * - float_t and double_t, and nan(), nanf() and nanl();
 * - the long double functions: those of C99, which ucrtbase.dll exports, and those of C89, which the
 *   Universal CRT gives inline over the double ones (long double is double in the Visual C++ ABI)
 *   and korvalith_crt.lib here out of line;
 * - in C++, the C99 classification and comparison macros as function templates, which libc++
 *   relies on (it takes them into std with using-declarations); Wine's <math.h> has only the
 *   macros. Here they are the templates, for every arithmetic type, integers classified as
 *   double. */
#pragma once
#include_next <math.h>

typedef float float_t;
typedef double double_t;

#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP double __cdecl nan(const char*);
_ACRTIMP float __cdecl nanf(const char*);
_ACRTIMP long double __cdecl nanl(const char*);
_ACRTIMP float __cdecl erfcf(float);
_ACRTIMP float __cdecl fmaf(float, float, float);
_ACRTIMP float __cdecl nexttowardf(float, long double);

#define __UCRT_LONG_DOUBLE_1(name) _ACRTIMP long double __cdecl name##l(long double);
#define __UCRT_LONG_DOUBLE_2(name) _ACRTIMP long double __cdecl name##l(long double, long double);
__UCRT_LONG_DOUBLE_1(acosh) __UCRT_LONG_DOUBLE_1(asinh) __UCRT_LONG_DOUBLE_1(atanh)
__UCRT_LONG_DOUBLE_1(cbrt) __UCRT_LONG_DOUBLE_1(erf) __UCRT_LONG_DOUBLE_1(erfc)
__UCRT_LONG_DOUBLE_1(exp2) __UCRT_LONG_DOUBLE_1(expm1) __UCRT_LONG_DOUBLE_1(lgamma)
__UCRT_LONG_DOUBLE_1(log1p) __UCRT_LONG_DOUBLE_1(log2) __UCRT_LONG_DOUBLE_1(logb)
__UCRT_LONG_DOUBLE_1(nearbyint) __UCRT_LONG_DOUBLE_1(rint) __UCRT_LONG_DOUBLE_1(round)
__UCRT_LONG_DOUBLE_1(tgamma) __UCRT_LONG_DOUBLE_1(trunc)
__UCRT_LONG_DOUBLE_2(copysign) __UCRT_LONG_DOUBLE_2(fdim) __UCRT_LONG_DOUBLE_2(fmax)
__UCRT_LONG_DOUBLE_2(fmin) __UCRT_LONG_DOUBLE_2(nextafter) __UCRT_LONG_DOUBLE_2(nexttoward)
__UCRT_LONG_DOUBLE_2(remainder)
#undef __UCRT_LONG_DOUBLE_1
#undef __UCRT_LONG_DOUBLE_2
_ACRTIMP long double __cdecl fmal(long double, long double, long double);
_ACRTIMP int __cdecl ilogbl(long double);
_ACRTIMP long long __cdecl llrintl(long double);
_ACRTIMP long long __cdecl llroundl(long double);
_ACRTIMP long __cdecl lrintl(long double);
_ACRTIMP long __cdecl lroundl(long double);
_ACRTIMP long double __cdecl remquol(long double, long double, int*);
_ACRTIMP long double __cdecl scalblnl(long double, long);
_ACRTIMP long double __cdecl scalbnl(long double, int);

/* The C89 ones, which libc++ reaches through the compiler's builtins (__builtin_sinl), which call
 * them by name: out of line in korvalith_crt.lib (cmake/windows/crt/long_double_math.cpp). */
#define __UCRT_C89_1(name) long double __cdecl name##l(long double);
#define __UCRT_C89_2(name) long double __cdecl name##l(long double, long double);
__UCRT_C89_1(acos) __UCRT_C89_1(asin) __UCRT_C89_1(atan) __UCRT_C89_1(ceil) __UCRT_C89_1(cos)
__UCRT_C89_1(cosh) __UCRT_C89_1(exp) __UCRT_C89_1(fabs) __UCRT_C89_1(floor) __UCRT_C89_1(log)
__UCRT_C89_1(log10) __UCRT_C89_1(sin) __UCRT_C89_1(sinh) __UCRT_C89_1(sqrt) __UCRT_C89_1(tan)
__UCRT_C89_1(tanh)
__UCRT_C89_2(atan2) __UCRT_C89_2(fmod) __UCRT_C89_2(pow) __UCRT_C89_2(hypot)
#undef __UCRT_C89_1
#undef __UCRT_C89_2
long double __cdecl frexpl(long double, int*);
long double __cdecl ldexpl(long double, int);
long double __cdecl modfl(long double, long double*);
#ifdef __cplusplus
}
#endif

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

// Each the compiler's builtin of the same name.
#define __UCRT_CLASSIFICATION(name) \
    template <class T> inline bool name(T x) noexcept { return __builtin_##name(__ucrt_floating(x)); }
#define __UCRT_COMPARISON(name) \
    template <class T, class U> inline bool name(T x, U y) noexcept \
    { return __builtin_##name(__ucrt_floating(x), __ucrt_floating(y)); }
__UCRT_CLASSIFICATION(isfinite)
__UCRT_CLASSIFICATION(isinf)
__UCRT_CLASSIFICATION(isnan)
__UCRT_CLASSIFICATION(isnormal)
__UCRT_COMPARISON(isgreater)
__UCRT_COMPARISON(isgreaterequal)
__UCRT_COMPARISON(isless)
__UCRT_COMPARISON(islessequal)
__UCRT_COMPARISON(islessgreater)
__UCRT_COMPARISON(isunordered)
#undef __UCRT_CLASSIFICATION
#undef __UCRT_COMPARISON
}
#endif
