/*
 * Finds the highest message rate a topology sustains by running trials and adjusting the rate
 * after each verdict. DeliveryRunner performs one trial: send, drain, read the figures, judge.
 * RateSearch holds no reference to a runner; it hands out the next rate and takes the result
 * through record(), which lets searchSideBySide() interleave several searches. Trials must
 * therefore be recorded in step with nextRate().
 */
#include "rate_search.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "clock.h"

namespace korvalith::bench {

namespace {

using namespace std::chrono_literals;

/** The path has drained when nothing more has arrived for this long. */
constexpr auto kQuietTime = 500ms;
// Bounds the wait even when messages keep trickling in.
constexpr auto kMaxDrainTime = 30s;
constexpr auto kDrainPoll = 5ms;
/** Lets the queues of a failed run empty before the next one starts. */
constexpr auto kSettleTime = 200ms;
constexpr int kAttemptsPerRate = 2;

} // namespace

DeliveryRunner::DeliveryRunner(PacedPublisher& publisher, DeliveryRecorder& recorder,
    int cameras, RateSearchOptions options)
    :
    m_publisher(publisher),
    m_recorder(recorder),
    m_cameras(cameras),
    m_options(options)
{
}

// Returns at once when everything has arrived, otherwise after a quiet spell or at the overall
// limit. It follows received(), so just marked messages count as progress.
void DeliveryRunner::drain(std::size_t sent)
{
    const auto start = Clock::now();
    auto lastProgress = start;
    std::size_t lastCount = m_recorder.received();
    while (lastCount < sent && Clock::now() - lastProgress < kQuietTime
        && Clock::now() - start < kMaxDrainTime)
    {
        std::this_thread::sleep_for(kDrainPoll);
        const std::size_t count = m_recorder.received();
        if (count != lastCount)
        {
            lastCount = count;
            lastProgress = Clock::now();
        }
    }
}

TrialResult DeliveryRunner::run(double rate, double seconds)
{
    // Runs cycle through 1 to 99 and skip 0, which belongs to probes: 0 becomes 1, 98 becomes 99,
    // and 99 becomes 1 again.
    m_run = m_run % kLastRun + 1;
    // The recorder has one slot per message, so a fast trial gets shorter, not slower: 2000 per
    // second for 1 s with 1500 slots sends 1500 messages in 0.75 s.
    const auto count = std::min(m_recorder.capacity(), std::size_t(std::llround(rate * seconds)));
    m_publisher.sendRun(m_run, count, rate, m_cameras, m_recorder);
    drain(count);

    TrialResult result;
    result.offeredRate = rate;
    result.latency = m_recorder.stats();
    result.keptUp = result.latency.delivered == result.latency.sent
        && result.latency.p99Us <= m_options.backlogLimitUs;
    if (!result.keptUp)
        std::this_thread::sleep_for(kSettleTime);
    return result;
}

RateSearch::RateSearch(const RateSearchOptions& options):
    m_options(options),
    m_rate(options.startRate)
{
}

void RateSearch::record(const TrialResult& trial)
{
    m_result.trials.push_back(trial);
    // One success settles a rate, while a failure has to repeat first. Until then m_rate is
    // unchanged, so nextRate() offers the same rate again.
    if (trial.keptUp)
        settle(true);
    else if (++m_attempt >= kAttemptsPerRate)
        settle(false);
}

void RateSearch::settle(bool sustained)
{
    m_attempt = 0;
    (sustained ? m_passed : m_failed) = m_rate;
    m_result.lossFreeRate = m_passed;
    // Rates are positive, so 0 means that no rate has failed yet.
    if (m_failed == 0)
    {
        // Still doubling.
        m_rate *= 2;
        // With the default options the doublings run from 1000 to 256000; if that passes, 512000
        // exceeds the maximum and the search ends.
        m_done = m_rate > m_options.maxRate;
        return;
    }
    // If even the start rate failed there is no lower bound to refine from. Otherwise the first
    // failure starts the refinement, and with refineSteps = 4 four more rates are settled before
    // the search stops.
    if (m_passed == 0 || m_refineStep++ >= m_options.refineSteps)
    {
        m_done = true;
        return;
    }
    // The geometric mean splits the ratio evenly: between 4000 passed and 8000 failed it tries
    // about 5657, a factor of 1.41 from either.
    m_rate = std::sqrt(m_passed * m_failed);
}

std::vector<RateSearchResult> searchSideBySide(const std::vector<DeliveryRunner*>& runners)
{
    std::vector<RateSearch> searches;
    for (const auto* runner: runners)
        searches.emplace_back(runner->options());
    for (bool running = true; running; )
    {
        running = false;
        for (std::size_t i = 0; i < runners.size(); ++i)
        {
            // Searches may end after different numbers of trials; finished ones are skipped, and a
            // round in which no trial ran ends the loop.
            if (searches[i].done())
                continue;
            searches[i].record(runners[i]->run(searches[i].nextRate(),
                runners[i]->options().trialSeconds));
            running = true;
        }
    }
    std::vector<RateSearchResult> results;
    for (const auto& search: searches)
        results.push_back(search.result());
    return results;
}

} // namespace korvalith::bench
