#pragma once

#include <vector>

#include "delivery_recorder.h"
#include "paced_publisher.h"

namespace korvalith::bench {

/** One run at one offered rate. */
struct TrialResult
{
    double offeredRate = 0; //< messages per second, over all cameras
    LatencyStats latency;
    bool keptUp = false;
};

/**
 * A rate is sustained when every message arrives and no backlog builds up. The second condition
 * matters because the queues along the path (publisher, relay, one per camera) hold seconds of
 * messages: a run at a rate above what the path handles loses nothing until they are full, but
 * its latency grows with every message, so the 99th percentile passes the backlog limit.
 */
struct RateSearchOptions
{
    double startRate = 1000;
    double maxRate = 256000;
    double trialSeconds = 1.0;
    int refineSteps = 4; //< halvings of the ratio between the last sustained and the first failed rate
    double backlogLimitUs = 20000;
};

/** Runs trials over one topology: sends, waits until the path has drained, reads the times. */
class DeliveryRunner
{
public:
    DeliveryRunner(PacedPublisher& publisher, DeliveryRecorder& recorder, int cameras,
        RateSearchOptions options);

    TrialResult run(double rate, double seconds);

    const RateSearchOptions& options() const { return m_options; }

    /** Appends the latencies of the latest run, in us. */
    void appendLatencies(std::vector<double>& latencies) const
    {
        m_recorder.appendLatencies(latencies);
    }

private:
    void drain(std::size_t sent);

    PacedPublisher& m_publisher;
    DeliveryRecorder& m_recorder;
    int m_cameras;
    RateSearchOptions m_options;
    int m_run = kProbeRun;
};

struct RateSearchResult
{
    double lossFreeRate = 0; //< the highest rate that was sustained; 0 if even the first was not
    std::vector<TrialResult> trials; //< in the order they ran
};

/**
 * The search for the highest sustained rate of one topology, one trial at a time, so that the
 * trials of two topologies can alternate and meet the same load of the machine. Doubles the rate
 * from the start rate until a trial fails, then narrows the step geometrically. A failed trial
 * is run once more before it counts, so one scheduling hiccup of a busy machine does not end the
 * search early.
 */
class RateSearch
{
public:
    explicit RateSearch(const RateSearchOptions& options);

    bool done() const { return m_done; }

    /** The rate of the next trial; only while not done(). */
    double nextRate() const { return m_rate; }

    /** Takes the result of the trial at nextRate(). */
    void record(const TrialResult& trial);

    const RateSearchResult& result() const { return m_result; }

private:
    void settle(bool sustained);

    RateSearchOptions m_options;
    double m_rate;
    double m_passed = 0;
    double m_failed = 0;
    int m_attempt = 0;
    int m_refineStep = 0;
    bool m_done = false;
    RateSearchResult m_result;
};

/** Runs the searches of the runners to their ends, one trial of each in turn. */
std::vector<RateSearchResult> searchSideBySide(const std::vector<DeliveryRunner*>& runners);

} // namespace korvalith::bench
