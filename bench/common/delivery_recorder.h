#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench_message.h"

namespace korvalith::bench {

/** Latency figures of one run, in microseconds, over the messages that arrived. */
struct LatencyStats
{
    std::size_t sent = 0;
    std::size_t delivered = 0;
    double p50Us = 0;
    double p90Us = 0;
    double p99Us = 0;
    double p999Us = 0;
    double maxUs = 0;
};

/** The figures of latencies pooled over several runs that sent `sent` messages in all. */
LatencyStats latencyStats(std::vector<double> latencies, std::size_t sent);

/**
 * Send and receive times of the messages of one run, by sequence number. One sender and any
 * number of receiving threads record; the figures are read once the run has drained. Slots are
 * allocated and touched once, so recording allocates nothing and the process's resident memory
 * does not move with the runs.
 */
class DeliveryRecorder
{
public:
    DeliveryRecorder(std::size_t capacity, int cameraCount);

    std::size_t capacity() const { return m_capacity; }

    /** Starts a run of `count` messages; arrivals of earlier runs are ignored from now on. */
    void beginRun(int run, std::size_t count);

    void recordSend(std::uint32_t seq, std::int64_t timeNs);

    /**
     * A probe (run 0, seq = camera index) or a message of the current run. True if it is the
     * first arrival of a message of the current run. Thread-safe.
     */
    bool recordReceive(Marker marker, std::int64_t timeNs);

    std::size_t received() const { return m_received.load(std::memory_order_acquire); }

    /**
     * An arrival of a message that carries no marker (a meta message), counted alone; its time is
     * not kept. Thread-safe.
     */
    void recordUnmarked() { m_unmarked.fetch_add(1, std::memory_order_relaxed); }

    /** The marked arrivals of the current run plus the unmarked ones since it began. */
    std::size_t delivered() const
    {
        return received() + m_unmarked.load(std::memory_order_relaxed);
    }

    bool probeSeen(int camera) const;
    void clearProbes();

    LatencyStats stats() const;

    /** Appends the latencies of the current run's arrivals, in us, to `latencies`. */
    void appendLatencies(std::vector<double>& latencies) const;

private:
    std::size_t m_capacity;
    std::unique_ptr<std::atomic<std::int64_t>[]> m_sendNs;
    std::unique_ptr<std::atomic<std::int64_t>[]> m_receiveNs;
    std::vector<std::atomic<bool>> m_probes;
    std::atomic<int> m_run{-1};
    std::size_t m_count = 0;
    std::atomic<std::size_t> m_received{0};
    std::atomic<std::size_t> m_unmarked{0};
    mutable std::vector<double> m_latencies; //< scratch of stats(), sized once
};

} // namespace korvalith::bench
