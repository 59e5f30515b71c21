// The division of 128-bit integers, which the compiler leaves to a library call (compiler-rt's,
// which Debian ships for Linux only): libc++ divides such durations in <filesystem>. Shift and
// subtract, one bit a step; nothing of it runs often.
namespace {

using U128 = unsigned __int128;

U128 divideUnsigned(U128 dividend, U128 divisor, U128* remainder)
{
    U128 quotient = 0;
    U128 rest = 0;
    for (int bit = 127; bit >= 0; --bit) {
        rest = (rest << 1) | ((dividend >> bit) & 1);
        if (rest >= divisor) {
            rest -= divisor;
            quotient |= U128{1} << bit;
        }
    }
    if (remainder)
        *remainder = rest;
    return quotient;
}

U128 magnitude(__int128 value) { return value < 0 ? U128{0} - static_cast<U128>(value) : static_cast<U128>(value); }

} // namespace

// Division by zero traps, as the processor's own division does.
extern "C" {
U128 __udivti3(U128 dividend, U128 divisor)
{
    if (divisor == 0)
        __builtin_trap();
    return divideUnsigned(dividend, divisor, nullptr);
}

U128 __umodti3(U128 dividend, U128 divisor)
{
    if (divisor == 0)
        __builtin_trap();
    U128 remainder;
    divideUnsigned(dividend, divisor, &remainder);
    return remainder;
}

// Quotients round toward zero and remainders take the dividend's sign, as for the built-in types.
__int128 __divti3(__int128 dividend, __int128 divisor)
{
    if (divisor == 0)
        __builtin_trap();
    U128 quotient = divideUnsigned(magnitude(dividend), magnitude(divisor), nullptr);
    return (dividend < 0) != (divisor < 0) ? -static_cast<__int128>(quotient) : static_cast<__int128>(quotient);
}

__int128 __modti3(__int128 dividend, __int128 divisor)
{
    if (divisor == 0)
        __builtin_trap();
    U128 remainder;
    divideUnsigned(magnitude(dividend), magnitude(divisor), &remainder);
    return dividend < 0 ? -static_cast<__int128>(remainder) : static_cast<__int128>(remainder);
}
}
