// The C89 functions of long double, which the Universal CRT gives only inline in its header and
// ucrtbase.dll does not export, out of line: the compiler's builtins call them by name (libc++'s
// long double overloads of <cmath> use __builtin_sinl and the like). long double is double in the
// Visual C++ ABI, so each is its double function.
#include <math.h>

#define KORVALITH_LONG_DOUBLE_1(name) \
    long double __cdecl name##l(long double x) { return name(static_cast<double>(x)); }
#define KORVALITH_LONG_DOUBLE_2(name) \
    long double __cdecl name##l(long double x, long double y) \
    { return name(static_cast<double>(x), static_cast<double>(y)); }

extern "C" {
KORVALITH_LONG_DOUBLE_1(acos)
KORVALITH_LONG_DOUBLE_1(asin)
KORVALITH_LONG_DOUBLE_1(atan)
KORVALITH_LONG_DOUBLE_1(ceil)
KORVALITH_LONG_DOUBLE_1(cos)
KORVALITH_LONG_DOUBLE_1(cosh)
KORVALITH_LONG_DOUBLE_1(exp)
KORVALITH_LONG_DOUBLE_1(fabs)
KORVALITH_LONG_DOUBLE_1(floor)
KORVALITH_LONG_DOUBLE_1(log)
KORVALITH_LONG_DOUBLE_1(log10)
KORVALITH_LONG_DOUBLE_1(sin)
KORVALITH_LONG_DOUBLE_1(sinh)
KORVALITH_LONG_DOUBLE_1(sqrt)
KORVALITH_LONG_DOUBLE_1(tan)
KORVALITH_LONG_DOUBLE_1(tanh)
KORVALITH_LONG_DOUBLE_2(atan2)
KORVALITH_LONG_DOUBLE_2(fmod)
KORVALITH_LONG_DOUBLE_2(pow)
KORVALITH_LONG_DOUBLE_2(hypot)

long double __cdecl frexpl(long double x, int* exponent) { return frexp(static_cast<double>(x), exponent); }
long double __cdecl ldexpl(long double x, int exponent) { return ldexp(static_cast<double>(x), exponent); }

long double __cdecl modfl(long double x, long double* whole)
{
    double part = 0;
    const double fraction = modf(static_cast<double>(x), &part);
    *whole = part;
    return fraction;
}
}
