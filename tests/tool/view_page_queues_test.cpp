/*
 * Checks the bounded queues through which messages reach the pages. A push beyond a queue's bound
 * drops from its front, and take() hands over what is left with the running total of drops.
 * PageQueues gives each page a queue of its own through join(), up to a limit, and broadcast()
 * feeds them; closeAll() ends the waiting and any further joining.
 */
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gmock/gmock.h>

#include <tools/korvalith/view/view_page_queues.h>

namespace korvalith::test {
namespace {

using namespace korvalith::tool;
using namespace std::chrono_literals;
using testing::ElementsAre;

PageMessage message(const std::string& text)
{
    return std::make_shared<const std::string>(text);
}

std::vector<std::string> texts(const PageQueue::Batch& batch)
{
    std::vector<std::string> result;
    for (const auto& m: batch.messages)
        result.push_back(*m);
    return result;
}

TEST(ViewPageQueues, AFullQueueDropsItsOldestAndCountsThemForThePage)
{
    PageQueue queue(3);
    for (const char* text: {"1", "2", "3", "4", "5"})
        queue.push(message(text));
    auto batch = queue.take(0ms);
    EXPECT_THAT(texts(batch), ElementsAre("3", "4", "5"));
    EXPECT_EQ(batch.droppedSoFar, 2U);

    queue.push(message("6"));
    batch = queue.take(0ms);
    EXPECT_THAT(texts(batch), ElementsAre("6"));
    EXPECT_EQ(batch.droppedSoFar, 2U) << "the count goes on from where it was";
}

TEST(ViewPageQueues, AQueueOverItsBytesDropsItsOldestButKeepsTheNewestHoweverLarge)
{
    PageQueue queue(/*capacity*/ 100, /*maxBytes*/ 10);
    // Three texts of 4 bytes make 12, over the bound of 10; dropping "aaaa" leaves 8.
    for (const char* text: {"aaaa", "bbbb", "cccc"})
        queue.push(message(text));
    auto batch = queue.take(0ms);
    EXPECT_THAT(texts(batch), ElementsAre("bbbb", "cccc"));
    EXPECT_EQ(batch.droppedSoFar, 1U);

    queue.push(message("dd"));
    // 50 bytes can never fit in 10, so "dd" goes but the newest message stays, even alone over the
    // bound.
    queue.push(message(std::string(50, 'e')));
    batch = queue.take(0ms);
    EXPECT_THAT(texts(batch), ElementsAre(std::string(50, 'e')));
    EXPECT_EQ(batch.droppedSoFar, 2U);
}

TEST(ViewPageQueues, APageThatNeverReadsDoesNotHoldUpTheOthers)
{
    PageQueues pages(/*capacityPerPage*/ 4, /*maxPages*/ 8);
    const auto stuck = pages.join();
    const auto reader = pages.join();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10000; ++i)
        pages.broadcast(message(std::to_string(i)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);

    EXPECT_THAT(texts(reader->take(0ms)), ElementsAre("9996", "9997", "9998", "9999"));
    // 10000 messages less the 4 that fit.
    EXPECT_EQ(stuck->take(0ms).droppedSoFar, 9996U);
}

TEST(ViewPageQueues, RefusesPagesBeyondTheLimitAndTakesOneAgainWhenAPageLeaves)
{
    PageQueues pages(4, 2);
    const auto first = pages.join();
    const auto second = pages.join();
    EXPECT_EQ(pages.join(), nullptr);
    pages.leave(first);
    EXPECT_NE(pages.join(), nullptr);
    // The result of the last join was not kept, yet it counts: a place is freed by leave(), not by
    // letting go of the pointer.
    EXPECT_EQ(pages.size(), 2U);
}

TEST(ViewPageQueues, ClosingWakesAPageThatWaitsAndRefusesNewOnes)
{
    PageQueues pages(4, 2);
    const auto page = pages.join();
    // The delay gives take() time to start waiting before the close.
    std::thread closer([&pages] {
        std::this_thread::sleep_for(50ms);
        pages.closeAll();
    });
    const auto start = std::chrono::steady_clock::now();
    const auto batch = page->take(10s);
    closer.join();
    EXPECT_TRUE(batch.closed);
    // Well below the 10 s that take() may wait, so it was the close that woke it and not the
    // timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(pages.join(), nullptr);
}

} // namespace
} // namespace korvalith::test
