// The start-up and run-time calls that the Visual C++-ABI build links in place of Visual C++'s
// static library (cmake/windows/crt/): each case drives one through the standard library, as the
// plugin's code would, and fails where a mistake there would lose an exception, build a static
// twice or divide wrongly.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(WindowsRuntime, AnExceptionPtrKeepsItsOwnCopyOfTheExceptionThroughEveryRethrow)
{
    std::exception_ptr held;
    try {
        throw std::runtime_error("first");
    } catch (...) {
        held = std::current_exception();
    }
    ASSERT_TRUE(held);
    // A second owner of the same exception: clearing held below must not end it, so the exception
    // may be freed only with its last owner.
    const std::exception_ptr copy = held;
    EXPECT_TRUE(copy == held);
    for (int round = 0; round < 3; ++round) {
        try {
            std::rethrow_exception(copy);
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "first") << "round " << round;
        }
    }
    held = nullptr;
    EXPECT_FALSE(held);
    EXPECT_TRUE(copy);

    // Made without a throw. 64 characters do not fit the buffer that common std::string
    // implementations keep inside the object, so a bytewise copy would leave two strings owning
    // one heap block.
    const std::exception_ptr made = std::make_exception_ptr(std::string(64, 'x'));
    try {
        std::rethrow_exception(made);
    } catch (const std::string& text) {
        EXPECT_EQ(text, std::string(64, 'x'));
    }
    EXPECT_FALSE(std::current_exception()) << "outside a handler";
}

TEST(WindowsRuntime, AFunctionLocalStaticIsBuiltOnceWhileThreadsRaceForIt)
{
    static std::atomic<int> builds{0};
    const auto shared = [] {
        static const int value = [] {
            // Gives the other threads a chance to arrive while the static is still being built;
            // they must wait for it and not build it again.
            std::this_thread::yield();
            return ++builds;
        }();
        return value;
    };
    std::vector<std::thread> threads;
    std::atomic<int> sum{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { sum += shared(); });
    for (auto& thread: threads)
        thread.join();
    EXPECT_EQ(builds.load(), 1);
    // The single build yields 1, so eight threads add 8 * 1 = 8; a thread that got the value of a
    // second build would add 2.
    EXPECT_EQ(sum.load(), 8);
}

TEST(WindowsRuntime, AThreadLocalObjectIsBuiltInEachThreadAndEndsWithIt)
{
    static std::atomic<int> built{0};
    static std::atomic<int> ended{0};
    struct Counted
    {
        Counted() { ++built; }
        ~Counted() { ++ended; }
        int uses = 0;
    };
    const auto use = [] {
        thread_local Counted counted;
        return ++counted.uses;
    };
    std::vector<std::thread> threads;
    // The second call in a thread must find the object of the first and return 2; an object
    // rebuilt on each call would return 1.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] { use(); EXPECT_EQ(use(), 2); });
    for (auto& thread: threads)
        thread.join();
    // Both counts are final only after the joins: a thread destroys its thread_local objects
    // before join returns.
    EXPECT_EQ(built.load(), 4);
    EXPECT_EQ(ended.load(), 4);
}

TEST(WindowsRuntime, Divides128BitIntegersAsTheBuiltInTypesDo)
{
    struct Case
    {
        __int128 dividend;
        __int128 divisor;
    };
    const __int128 big = static_cast<__int128>(1) << 100;
    // Division truncates towards zero: -7 / 2 gives -3 with remainder -1, and 7 / big gives 0 with
    // remainder 7. Since big is 2^100, dividends and divisors also reach into the upper 64 bits.
    const Case cases[] = {
        {big + 12345, 1000003}, {-(big + 12345), 1000003}, {big + 12345, -97}, {-big, -big},
        {7, big}, {-7, 2}, {static_cast<__int128>(-1234567890123456789LL) * 1000000007LL, 97},
    };
    for (const Case& c: cases) {
        const __int128 quotient = c.dividend / c.divisor;
        const __int128 remainder = c.dividend % c.divisor;
        EXPECT_TRUE(quotient * c.divisor + remainder == c.dividend);
        EXPECT_TRUE(remainder == 0 || (remainder < 0) == (c.dividend < 0)) << "remainder takes the dividend's sign";
        EXPECT_TRUE((remainder < 0 ? -remainder : remainder) < (c.divisor < 0 ? -c.divisor : c.divisor));
    }
    // All 128 bits set: a division that took the value as signed would read -1.
    const unsigned __int128 top = ~static_cast<unsigned __int128>(0);
    EXPECT_TRUE(top / 3 * 3 + top % 3 == top);
}

TEST(WindowsRuntime, LongDoubleMathIsTheDoubleMath)
{
    long double whole = 0;
    EXPECT_DOUBLE_EQ(static_cast<double>(std::modf(2.75L, &whole)), 0.75);
    EXPECT_DOUBLE_EQ(static_cast<double>(whole), 2.0);
    // In the Visual C++ ABI long double has the format of double, so both calls must agree.
    EXPECT_DOUBLE_EQ(static_cast<double>(std::sin(0.5L)), std::sin(0.5));
    EXPECT_DOUBLE_EQ(static_cast<double>(std::pow(2.0L, 10.0L)), 1024.0);
    EXPECT_TRUE(std::isnan(std::nan("")));
    EXPECT_TRUE(std::isless(1, 2.5));
}

} // namespace
