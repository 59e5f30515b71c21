#include <chrono>

#include <gtest/gtest.h>

#include <engine/serve_cadence.h>

namespace korvalith::test {

using namespace nx::vms_server_plugins::analytics::sample;

namespace {

using std::chrono::milliseconds;

const ServeCadence::Clock::time_point kStart{std::chrono::seconds(5000)};

} // namespace

TEST(ServeCadence, AnIdleRelayTakesInItsOtherSocketsAtEveryTurn)
{
    ServeCadence cadence;
    for (const auto at: {milliseconds(0), milliseconds(1), milliseconds(2)})
        EXPECT_TRUE(cadence.due(false, kStart + at)) << at.count() << " ms";
}

TEST(ServeCadence, ABusyRelayTakesThemInOnceAnIntervalAndWaitsForTheMessageAloneUntilThen)
{
    ServeCadence cadence;
    ASSERT_TRUE(cadence.due(true, kStart)) << "the first busy turn is due";
    EXPECT_EQ(cadence.nextDue(), kStart + ServeCadence::kBusyInterval);

    struct Turn { milliseconds at; bool due; };
    for (const Turn turn: {Turn{milliseconds(1), false}, Turn{milliseconds(9), false},
             Turn{milliseconds(10), true}, Turn{milliseconds(11), false}, Turn{milliseconds(20), true}})
    {
        EXPECT_EQ(cadence.due(true, kStart + turn.at), turn.due) << turn.at.count() << " ms";
    }
    EXPECT_EQ(cadence.nextDue(), kStart + milliseconds(20) + ServeCadence::kBusyInterval);

    // A turn that forwarded nothing serves them, and the next busy spell counts from it.
    EXPECT_TRUE(cadence.due(false, kStart + milliseconds(23)));
    EXPECT_FALSE(cadence.due(true, kStart + milliseconds(30)));
    EXPECT_TRUE(cadence.due(true, kStart + milliseconds(33)));
}

} // namespace korvalith::test
