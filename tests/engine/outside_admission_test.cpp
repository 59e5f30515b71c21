/*
 * Drives the admission rules with invented descriptors and time points, so no socket is opened and
 * no test waits. A connection is announced by its descriptor, a handshake is let in at a given
 * time, and a subscription then ties the place to the descriptor until it closes. The tests cover
 * the limits on subscribers and subscriptions, the closing of connections that flood, and the pace
 * at which refusals are told.
 */
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include <engine/outside_admission.h>

namespace korvalith::test {

using namespace nx::vms_server_plugins::analytics::sample;

namespace {

using std::chrono::seconds;

// A fixed moment in place of the real clock: a timeout is reached by adding seconds to it.
const OutsideAdmission::Clock::time_point kStart{seconds(5000)};

/** Eight subscribers in, on descriptors 10 to 17, each with one subscription. */
void fill(OutsideAdmission& admission)
{
    for (int descriptor = 10; descriptor < 18; ++descriptor)
    {
        admission.accepted(descriptor);
        ASSERT_TRUE(admission.admit(kStart));
        // A subscription makes the place last; a handshake alone would lose it after 5 s.
        ASSERT_TRUE(admission.subscription(descriptor, true, ""));
    }
}

} // namespace

TEST(OutsideAdmission, LetsInEightSubscribersAtATimeAndAPlaceGivenUpIsTakenAgain)
{
    OutsideAdmission admission;
    fill(admission);
    admission.accepted(18);
    // Asked 10 s later, when places held by handshakes alone would have lapsed, so the eight
    // subscribers are what fills the limit.
    EXPECT_FALSE(admission.admit(kStart + seconds(10)));
    EXPECT_FALSE(admission.subscription(18, true, "")) << "a refused connection takes no place";
    admission.closed(12);
    EXPECT_TRUE(admission.admit(kStart + seconds(10)));
    EXPECT_TRUE(admission.subscription(18, true, ""));
    EXPECT_EQ(admission.subscribers(), 8u);
}

TEST(OutsideAdmission, AHandshakeLetInHoldsItsPlaceForTheHandshakeTimeoutAtMost)
{
    OutsideAdmission admission;
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(admission.admit(kStart));
    EXPECT_FALSE(admission.admit(kStart + seconds(4)));
    // The limit is inclusive: at 4 s the eight places are still held, at exactly 5 s they are
    // free.
    EXPECT_TRUE(admission.admit(kStart + seconds(5)));
}

TEST(OutsideAdmission, AppliesSixtyFourSubscriptionsPerConnectionAndNoneFromAConnectionNotOpen)
{
    OutsideAdmission admission;
    admission.accepted(10);
    ASSERT_TRUE(admission.admit(kStart));
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(admission.subscription(10, true, "topic " + std::to_string(i)));
    EXPECT_TRUE(admission.subscription(10, true, "topic 3")) << "one it holds is no new one";
    // The topics held are 0 to 63, so this is the 65th.
    EXPECT_FALSE(admission.subscription(10, true, "topic 64"));
    EXPECT_FALSE(admission.subscription(10, false, "topic 64")) << "nor is its cancel applied";
    // Cancelling one that is held brings the count to 63, which makes room for topic 64.
    EXPECT_TRUE(admission.subscription(10, false, "topic 3"));
    EXPECT_TRUE(admission.subscription(10, true, "topic 64"));

    // Read after its connection closed, or from one the monitor has not told of.
    admission.closed(10);
    EXPECT_FALSE(admission.subscription(10, true, "late"));
    EXPECT_FALSE(admission.subscription(11, true, "unknown"));
}

TEST(OutsideAdmission, ClosesAConnectionOnceItGoesOnPastItsRefusedSubscriptions)
{
    OutsideAdmission admission;
    admission.accepted(10);
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(admission.subscription(10, true, "topic " + std::to_string(i)));
    // Topics 64 to 319 are 256 refusals, which reach the limit without passing it.
    for (int i = 64; i < 64 + 256; ++i)
        ASSERT_FALSE(admission.subscription(10, true, "topic " + std::to_string(i)));
    EXPECT_FALSE(admission.takeFlooding(10)) << "256 refused it may send";
    EXPECT_FALSE(admission.subscription(10, false, "never held")) << "a cancel of nothing held counts no refusal";
    EXPECT_FALSE(admission.takeFlooding(10));

    EXPECT_FALSE(admission.subscription(10, true, "one too many"));
    // Refusal 257 passes the limit. Asking also clears the mark, so the caller closes the
    // connection once.
    EXPECT_TRUE(admission.takeFlooding(10));
    EXPECT_FALSE(admission.takeFlooding(10)) << "once";
    EXPECT_FALSE(admission.subscription(10, false, "topic 1")) << "counts as closed";
    // The 257 are the new subscriptions refused; the two refused cancels are not among them. The
    // part about closed connections appears only when there was one.
    EXPECT_EQ(admission.refusalsDue(kStart),
        "0 subscriber(s) past 8 at a time, 257 subscription(s) past 64 per connection, "
        "1 connection(s) closed past 256 refused subscriptions");

    // The descriptor's next connection starts afresh.
    admission.accepted(10);
    EXPECT_TRUE(admission.subscription(10, true, "topic 1"));
    EXPECT_FALSE(admission.takeFlooding(10));
}

TEST(OutsideAdmission, TellsTheRefusalsAtMostOnceAMinute)
{
    OutsideAdmission admission;
    EXPECT_EQ(admission.refusalsDue(kStart), std::nullopt);
    fill(admission);
    EXPECT_FALSE(admission.admit(kStart));
    EXPECT_EQ(admission.refusalsDue(kStart),
        "1 subscriber(s) past 8 at a time, 0 subscription(s) past 64 per connection");
    EXPECT_FALSE(admission.admit(kStart));
    EXPECT_FALSE(admission.admit(kStart));
    EXPECT_EQ(admission.refusalsDue(kStart + seconds(59)), std::nullopt);
    // The answer at 59 s told nothing but kept the count. It is 2 and not 3, because the first
    // report had already taken its refusal.
    EXPECT_EQ(admission.refusalsDue(kStart + seconds(60)),
        "2 subscriber(s) past 8 at a time, 0 subscription(s) past 64 per connection");
}

} // namespace korvalith::test
