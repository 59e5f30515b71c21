/* Wine's <winnt.h> defines InterlockedCompareExchange128 as an inline function for every compiler
 * but Visual C++'s own, under the name of clang's builtin _InterlockedCompareExchange128, which
 * clang refuses in the Visual C++ mode: its inline function gets a name of its own here. */
#pragma once
#define _InterlockedCompareExchange128 __wine_InterlockedCompareExchange128
#include_next <winnt.h>
#undef _InterlockedCompareExchange128
