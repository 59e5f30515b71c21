/*
 * Matches send and receive times by sequence number and turns them into latency percentiles.
 * beginRun() resets the slots and publishes the run number, the sender and the receiving threads
 * then fill the slots, and stats() or appendLatencies() reads them after arrivals have stopped. In
 * both time arrays 0 means "not recorded", so times passed in must be nonzero. Runs longer than
 * the capacity are cut to it.
 */
#include "delivery_recorder.h"

#include <algorithm>

namespace korvalith::bench {

namespace {

// Picks an existing value instead of interpolating, with the index rounded down: the median of 10
// values is at index 4 (0.5 * 9 = 4.5). nth_element reorders the vector, which does not disturb
// later calls for other fractions.
double percentile(std::vector<double>& values, double fraction)
{
    if (values.empty())
        return 0;
    const auto at = values.begin() + std::ptrdiff_t(fraction * double(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

/** Reorders `latencies`. */
LatencyStats figuresOf(std::vector<double>& latencies, std::size_t sent)
{
    LatencyStats stats;
    stats.sent = sent;
    stats.delivered = latencies.size();
    if (!latencies.empty())
    {
        stats.maxUs = *std::max_element(latencies.begin(), latencies.end());
        stats.p999Us = percentile(latencies, 0.999);
        stats.p99Us = percentile(latencies, 0.99);
        stats.p90Us = percentile(latencies, 0.90);
        stats.p50Us = percentile(latencies, 0.50);
    }
    return stats;
}

} // namespace

DeliveryRecorder::DeliveryRecorder(std::size_t capacity, int cameraCount):
    m_capacity(capacity),
    m_sendNs(new std::atomic<std::int64_t>[capacity]),
    m_receiveNs(new std::atomic<std::int64_t>[capacity]),
    m_probes(std::size_t(cameraCount))
{
    for (std::size_t i = 0; i < capacity; ++i)
    {
        m_sendNs[i].store(0);
        m_receiveNs[i].store(0);
    }
    // Filling and then clearing touches the memory but keeps the reservation, so stats() can
    // append up to `capacity` values without allocating.
    m_latencies.assign(capacity, 0.0);
    m_latencies.clear();
    clearProbes();
}

void DeliveryRecorder::beginRun(int run, std::size_t count)
{
    // No marker read from text has run -1, so arrivals that check the run during the reset are
    // turned away.
    m_run.store(-1);
    m_count = std::min(count, m_capacity);
    for (std::size_t i = 0; i < m_count; ++i)
    {
        m_sendNs[i].store(0, std::memory_order_relaxed);
        m_receiveNs[i].store(0, std::memory_order_relaxed);
    }
    m_received.store(0);
    m_unmarked.store(0);
    // Stored last: a receiver that loads this run number with acquire order also sees the new
    // count and the emptied slots.
    m_run.store(run);
}

void DeliveryRecorder::recordSend(std::uint32_t seq, std::int64_t timeNs)
{
    if (seq < m_count)
        m_sendNs[seq].store(timeNs, std::memory_order_relaxed);
}

bool DeliveryRecorder::recordReceive(Marker marker, std::int64_t timeNs)
{
    // Probes are handled before the run check, so they register whichever run is current, and they
    // never count as deliveries.
    if (marker.run == kProbeRun)
    {
        if (marker.seq < m_probes.size())
            m_probes[marker.seq].store(true, std::memory_order_release);
        return false;
    }
    if (marker.run != m_run.load(std::memory_order_acquire) || marker.seq >= m_count)
        return false;
    // The exchange succeeds only on an empty slot. If a message arrives twice, even on two threads
    // at once, the first time is kept and the second call returns false.
    std::int64_t expected = 0;
    if (!m_receiveNs[marker.seq].compare_exchange_strong(expected, timeNs))
        return false;
    m_received.fetch_add(1, std::memory_order_release);
    return true;
}

bool DeliveryRecorder::probeSeen(int camera) const
{
    return camera >= 0 && std::size_t(camera) < m_probes.size()
        && m_probes[std::size_t(camera)].load(std::memory_order_acquire);
}

void DeliveryRecorder::clearProbes()
{
    for (auto& probe: m_probes)
        probe.store(false);
}

void DeliveryRecorder::appendLatencies(std::vector<double>& latencies) const
{
    for (std::size_t i = 0; i < m_count; ++i)
    {
        const std::int64_t received = m_receiveNs[i].load(std::memory_order_relaxed);
        const std::int64_t sent = m_sendNs[i].load(std::memory_order_relaxed);
        // Lost messages have no receive time and are left out; the division turns nanoseconds into
        // microseconds.
        if (received != 0 && sent != 0)
            latencies.push_back(double(received - sent) / 1000.0);
    }
}

LatencyStats DeliveryRecorder::stats() const
{
    // The scratch vector is shared by all calls, so two threads must not call stats() at the same
    // time.
    m_latencies.clear();
    appendLatencies(m_latencies);
    return figuresOf(m_latencies, m_count);
}

LatencyStats latencyStats(std::vector<double> latencies, std::size_t sent)
{
    return figuresOf(latencies, sent);
}

} // namespace korvalith::bench
