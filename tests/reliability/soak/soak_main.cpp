// Soak: the plugin in this process, fed like a busy site for a given time. 64 cameras, each with
// 25 meta messages a second plus one event a second, from 8 appliances over real sockets; checks
// that every message the sockets took came out as its packets, and that memory, handles and
// threads stay flat once warmed up. Prints a short report; exit status 1 on any finding.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include <tests/support/process_probes/process_usage.h>

#include "appliance_messages.h"
#include "test_appliance.h"
#include "counting_handler.h"
#include "log_records.h"
#include "plugin_session.h"

namespace korvalith::test {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using nx::sdk::Ptr;
using nx::sdk::analytics::IConsumingDeviceAgent;

// At 40 ms each camera gets 25 frames a second, one for every meta message at the default rate.
constexpr auto kVideoFrameInterval = 40ms;
constexpr auto kSampleInterval = 5s;
constexpr auto kProgressInterval = 60s;
constexpr double kMiB = 1024.0 * 1024.0;

struct Options
{
    double minutes = 10;
    int cameras = 64;
    int appliances = 8;
    int metaPerSecond = 25;
    int eventsPerSecond = 1;
    int port = 9311;
    double maxGrowthMiB = 8;
    std::string workDir = "soak-work";
};

// The counters are atomic because a sender thread raises them while run() owns the camera. Atomics
// also make the struct immovable, so run() holds each camera behind a unique_ptr, and the raw
// pointers given to the appliances stay valid while its vector grows. As handler is declared
// before agent, it is destroyed after it.
struct Camera
{
    std::string deviceId;
    Ptr<CountingHandler> handler;
    Ptr<IConsumingDeviceAgent> agent;
    std::atomic<std::int64_t> metaSent{0};
    std::atomic<std::int64_t> eventsSent{0};
    // Messages the socket did not take, meta and events together. They are reported but do not
    // fail the run: the expected packets are worked out from the sent counters alone.
    std::atomic<std::int64_t> refused{0};
};

struct Sample
{
    // Counted from the start of the measured run, so warm-up is not part of it.
    double seconds;
    ProcessResources resources;
};

/** Sends each camera's traffic at its rate until told to stop; a few cameras per appliance. */
class Appliance
{
public:
    Appliance(int port, std::vector<Camera*> cameras): m_publisher(port), m_cameras(std::move(cameras)) {}

    bool join() { return m_publisher.waitForSubscriber(20s); }

    /** One meta message for each camera, repeated until each of them has had a packet. */
    bool probe(const std::atomic<bool>& abort)
    {
        const auto deadline = steady_clock::now() + 20s;
        while (!abort && steady_clock::now() < deadline)
        {
            bool all = true;
            for (Camera* camera: m_cameras)
            {
                // Only cameras still without a packet are sent another message, every 100 ms for
                // up to 20 s. An appliance without cameras, possible when there are more
                // appliances than cameras, succeeds on the first pass.
                if (camera->handler->packets() == 0)
                {
                    all = false;
                    // Goes straight to the publisher, past the private send(), so that probes
                    // never enter the sent counters that the final tally relies on.
                    m_publisher.send(twoObjectMetaMessage(camera->deviceId, 1));
                }
            }
            if (all)
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    // Body of one sender thread. The stop flag is read once a turn, so a turn that has begun still
    // serves all cameras of this appliance, and the thread ends about one tick after the flag is
    // set.
    void run(const Options& options, const std::atomic<bool>& stop)
    {
        // A tick is the time between two meta messages of the same camera: 40 ms at 25 a second.
        // Each tick serves every camera of the appliance, so with 8 cameras it sends 200 meta
        // messages a second.
        const auto tick = duration_cast<steady_clock::duration>(1s) / options.metaPerSecond;
        const int ticksPerEvent = options.metaPerSecond / std::max(1, options.eventsPerSecond);
        auto next = steady_clock::now();
        for (int turn = 0; !stop; ++turn)
        {
            // The ids run from 100 to 139 and start over, at 25 turns a second after 1.6 s. The
            // traffic thus keeps returning to the same tracks instead of bringing new ones for as
            // long as the run lasts.
            const int trackId = 100 + turn % 40;
            for (Camera* camera: m_cameras)
            {
                send(*camera, twoObjectMetaMessage(camera->deviceId, trackId), camera->metaSent);
                if (turn % ticksPerEvent == 0)
                    send(*camera, eventMessage(camera->deviceId, trackId), camera->eventsSent);
            }
            // The schedule is advanced from the previous deadline, not from the current time, so
            // the time spent sending does not lower the rate. After a delay the sleeps return at
            // once until the missed turns are made up.
            next += tick;
            std::this_thread::sleep_until(next);
        }
    }

private:
    // The caller passes the counter that matches the kind of message; it rises only when the
    // socket took the message, which makes it the basis for the packets expected later.
    void send(Camera& camera, const std::string& message, std::atomic<std::int64_t>& sent)
    {
        if (m_publisher.send(message))
            ++sent;
        else
            ++camera.refused;
    }

    TestAppliance m_publisher;
    std::vector<Camera*> m_cameras;
};

/** Least-squares slope of resident memory over time, in bytes per hour. */
double growthPerHour(const std::vector<Sample>& samples)
{
    if (samples.size() < 2)
        return 0;
    double meanT = 0, meanM = 0;
    for (const Sample& s: samples)
    {
        meanT += s.seconds;
        meanM += (double) s.resources.residentBytes;
    }
    meanT /= samples.size();
    meanM /= samples.size();
    double covariance = 0, variance = 0;
    for (const Sample& s: samples)
    {
        covariance += (s.seconds - meanT) * ((double) s.resources.residentBytes - meanM);
        variance += (s.seconds - meanT) * (s.seconds - meanT);
    }
    // Bytes per second times 3600. Samples at 0, 5 and 10 s with 100, 101 and 102 MiB have a
    // covariance of 10 and a variance of 50: 0.2 MiB/s, or 720 MiB/h. If all times are equal the
    // variance is 0 and there is no slope to give.
    return variance > 0 ? covariance / variance * 3600 : 0;
}

/** Waits until no packet has arrived for a while: the queues are empty. */
std::int64_t waitForQuiet(const std::vector<std::unique_ptr<Camera>>& cameras)
{
    auto total = [&]
    {
        std::int64_t sum = 0;
        for (const auto& camera: cameras)
            sum += camera->handler->packets();
        return sum;
    };
    // No sum equals -1, so at least one 300 ms pause takes place. The loop ends when the total is
    // unchanged after a pause, or after 50 rounds, about 15 s, even if packets still arrive.
    std::int64_t last = -1;
    for (int i = 0; i < 50 && total() != last; ++i)
    {
        last = total();
        std::this_thread::sleep_for(300ms);
    }
    return last;
}

struct LogCounts
{
    int lines = 0;
    int exceptionLines = 0;
};

// Reads the file line by line and counts apart those containing " exception: ", spaces included. A
// file that cannot be opened gives zero for both.
LogCounts countLogLines(const std::filesystem::path& file)
{
    LogCounts counts;
    std::ifstream log(file);
    for (std::string line; std::getline(log, line);)
    {
        ++counts.lines;
        if (line.find(" exception: ") != std::string::npos)
            ++counts.exceptionLines;
    }
    return counts;
}

int run(const Options& options)
{
    std::filesystem::create_directories(options.workDir);
    // The log files land in the working directory of the first line.
    std::filesystem::current_path(options.workDir);

    std::vector<std::unique_ptr<Camera>> cameras;
    std::atomic<bool> stopTraffic{false};
    std::atomic<bool> stopFrames{false};
    bool passed = true;

    auto session = std::make_unique<PluginSession>(options.port);
    for (int i = 0; i < options.cameras; ++i)
    {
        auto camera = std::make_unique<Camera>();
        camera->deviceId = deviceIdOfCamera(i);
        camera->handler = nx::sdk::makePtr<CountingHandler>();
        cameras.push_back(std::move(camera));
    }
    std::vector<std::unique_ptr<Appliance>> appliances;
    for (int a = 0; a < options.appliances; ++a)
    {
        std::vector<Camera*> own;
        // Deals the cameras out in turn: with 64 cameras and 8 appliances, appliance 0 gets
        // cameras 0, 8, 16 up to 56. Each camera has exactly one appliance, so one thread alone
        // raises its counters.
        for (int c = a; c < options.cameras; c += options.appliances)
            own.push_back(cameras[c].get());
        appliances.push_back(std::make_unique<Appliance>(options.port, std::move(own)));
    }

    // Warm-up: the relay binds after its start-up wait; then every camera's path must be through.
    const auto warmUpStart = steady_clock::now();
    // A failed join does not end the run: the others are still tried, the probes are then skipped,
    // and the measured part goes ahead for the report, with exit status 1 already certain.
    for (auto& appliance: appliances)
    {
        if (!appliance->join())
        {
            std::fprintf(stderr, "soak: the relay did not subscribe to an appliance within 20 s\n");
            passed = false;
        }
    }
    // Everything but the agents runs now: what the agents take must be given back at their release.
    const ProcessResources beforeAgents = currentProcessResources();
    for (int i = 0; i < options.cameras; ++i)
        cameras[i]->agent = session->addAgent(deviceIdOfCamera(i), cameras[i]->handler.get());

    // Started only once every camera has its agent, because the loop dereferences all of them. All
    // cameras share one timestamp per round. The thread begins after the beforeAgents snapshot and
    // is joined before the one it is compared with, so it does not show up as a difference.
    std::thread frames(
        [&]
        {
            for (auto next = steady_clock::now(); !stopFrames; next += kVideoFrameInterval)
            {
                const std::int64_t now = wallClockUs();
                for (const auto& camera: cameras)
                    pushVideoFrame(*camera->agent, now);
                std::this_thread::sleep_until(next + kVideoFrameInterval);
            }
        });

    std::atomic<bool> abortProbe{false};
    for (auto& appliance: appliances)
        passed = passed && appliance->probe(abortProbe);
    if (!passed)
        std::fprintf(stderr, "soak: not every camera received its first message\n");
    // Probe packets still under way must arrive before the handlers are reset; one that came later
    // would be counted as extra in the measured run.
    waitForQuiet(cameras);
    for (auto& camera: cameras)
        camera->handler->reset();
    const double warmUpSeconds = duration<double>(steady_clock::now() - warmUpStart).count();

    // Measured run.
    std::vector<std::thread> senders;
    // The raw pointer is copied into the lambda so that each thread keeps its own appliance. From
    // here until the join, that thread alone uses the appliance's publisher.
    for (auto& appliance: appliances)
        senders.emplace_back([&, a = appliance.get()] { a->run(options, stopTraffic); });

    const auto start = steady_clock::now();
    const auto end = start + duration_cast<steady_clock::duration>(duration<double>(options.minutes * 60));
    // Memory settles once the queues, the track caches and the allocator's pools have filled.
    const double settleSeconds = std::min(60.0, options.minutes * 60 * 0.25);
    std::vector<Sample> samples;
    auto nextProgress = start + kProgressInterval;
    // Traffic stops right after the last whole interval that fits. A run of 12 s wakes at 0, 5 and
    // 10 s, keeps the samples from 5 and 10 s, as settling takes 3 s, and ends at about 10 s.
    for (auto next = start; next <= end; next += kSampleInterval)
    {
        std::this_thread::sleep_until(next);
        const double seconds = duration<double>(steady_clock::now() - start).count();
        if (seconds >= settleSeconds)
            samples.push_back({seconds, currentProcessResources()});
        if (steady_clock::now() >= nextProgress)
        {
            nextProgress += kProgressInterval;
            std::fprintf(stderr, "soak: %.0f s of %.0f s, resident %.1f MiB\n", seconds,
                options.minutes * 60, currentProcessResources().residentBytes / kMiB);
        }
    }
    // The senders must be joined before the wait: only then are the sent counters final and no new
    // message can follow the quiet period.
    stopTraffic = true;
    for (auto& sender: senders)
        sender.join();
    waitForQuiet(cameras);
    const double runSeconds = duration<double>(steady_clock::now() - start).count();
    // Taken while the agents and the video frames are still running, as for the samples, so that
    // the memory compared is that of the same working state.
    const ProcessResources atEnd = currentProcessResources();

    std::int64_t meta = 0, events = 0, refused = 0, expected = 0, received = 0, untimed = 0;
    std::int64_t lost = 0, extra = 0;
    int camerasWithLoss = 0;
    for (const auto& camera: cameras)
    {
        meta += camera->metaSent;
        events += camera->eventsSent;
        refused += camera->refused;
        // A meta message gives one object packet; an event the counter, the event and its objects.
        const std::int64_t expectedObjects = camera->metaSent + 2 * camera->eventsSent;
        const std::int64_t expectedEvents = camera->eventsSent;
        const CountingHandler& handler = *camera->handler;
        // Objects and events are clamped separately, so a surplus of one cannot hide a loss of the
        // other. With 2 objects short and 2 events too many, the camera counts 2 lost and 2 extra.
        const std::int64_t missing = std::max<std::int64_t>(0, expectedObjects - handler.objects())
            + std::max<std::int64_t>(0, expectedEvents - handler.events());
        lost += missing;
        extra += std::max<std::int64_t>(0, handler.objects() - expectedObjects)
            + std::max<std::int64_t>(0, handler.events() - expectedEvents) + handler.others();
        camerasWithLoss += missing > 0 ? 1 : 0;
        expected += expectedObjects + expectedEvents;
        received += handler.packets();
        untimed += handler.untimed();
    }

    // Frames stop before any agent is released, because the frame thread still uses every agent
    // pointer until it is joined.
    stopFrames = true;
    frames.join();
    // Released side by side: each agent waits up to one poll timeout for its thread.
    {
        std::vector<std::thread> releases;
        for (auto& camera: cameras)
            releases.emplace_back([&camera] { camera->agent.reset(); });
        for (auto& release: releases)
            release.join();
    }
    // The agents' sockets share the engine's ZeroMQ context, which closes their connections on
    // its own threads just after the release: give it a moment to do so.
    ProcessResources afterAgents = currentProcessResources();
    // Ends early once both counts equal those from before the agents. If they still differ after 5
    // s, the last reading is kept and releasedAll becomes false.
    for (const auto until = steady_clock::now() + 5s; steady_clock::now() < until
        && (afterAgents.threads != beforeAgents.threads || afterAgents.openHandles != beforeAgents.openHandles);)
    {
        std::this_thread::sleep_for(50ms);
        afterAgents = currentProcessResources();
    }
    appliances.clear();
    session.reset();
    // Read after the session is gone, so lines written during shutdown are counted too. The name
    // is relative to the work directory entered at the start.
    const LogCounts log = countLogLines(kLogFileName);

    const ProcessResources used = currentProcessResources();

    // A very short run may have no sample: one of 3 s wakes only at 0 s, before its settle time of
    // 0.75 s. The end state then stands in for both sides and growth is 0.
    const ProcessResources& settled = samples.empty() ? atEnd : samples.front().resources;
    const double growth = (atEnd.residentBytes - settled.residentBytes) / kMiB;
    const double perHour = growthPerHour(samples) / kMiB;
    const bool handlesFlat = atEnd.openHandles <= settled.openHandles;
    // The sender threads were running at the first sample and are joined by the end, so a lower
    // count is normal.
    const bool threadsFlat = atEnd.threads <= settled.threads;
    const bool releasedAll = afterAgents.threads == beforeAgents.threads
        && afterAgents.openHandles == beforeAgents.openHandles;
    const bool memoryFlat = growth <= options.maxGrowthMiB;
    // The limit applies to the difference between the settled and the final memory. The slope per
    // hour is only printed, since a short run makes it swing widely.
    passed = passed && lost == 0 && extra == 0 && untimed == 0 && handlesFlat && threadsFlat
        && releasedAll && memoryFlat && log.exceptionLines == 0;

    std::printf("soak: %d cameras from %d appliances, %d meta/s + %d event/s each, %.1f s measured "
        "after %.1f s warm-up\n", options.cameras, options.appliances, options.metaPerSecond,
        options.eventsPerSecond, runSeconds, warmUpSeconds);
    std::printf("  messages sent:  %lld meta, %lld events (%.0f/s); refused at the high-water mark: %lld\n",
        (long long) meta, (long long) events, (meta + events) / runSeconds, (long long) refused);
    std::printf("  packets:        %lld expected, %lld received, %lld lost (%d cameras), %lld extra, "
        "%lld without video time\n", (long long) expected, (long long) received, (long long) lost,
        camerasWithLoss, (long long) extra, (long long) untimed);
    std::printf("  resident:       %.1f MiB settled, %.1f MiB at end: %+.2f MiB, %+.1f MiB/h "
        "(limit %.0f MiB)\n", settled.residentBytes / kMiB, atEnd.residentBytes / kMiB, growth,
        perHour, options.maxGrowthMiB);
    std::printf("  handles:        %d settled, %d at end; threads: %d settled, %d at end\n",
        settled.openHandles, atEnd.openHandles, settled.threads, atEnd.threads);
    std::printf("  agents released: handles %d -> %d, threads %d -> %d (as before the agents, %d and %d: %s)\n",
        atEnd.openHandles, afterAgents.openHandles, atEnd.threads, afterAgents.threads,
        beforeAgents.openHandles, beforeAgents.threads, releasedAll ? "yes" : "no");
    // Processor time covers the whole process since its start, the senders and the frame thread
    // included, not the plugin alone. It can exceed 100% when several cores are busy.
    std::printf("  cpu:            %.1f s user, %.1f s system (%.0f%% of one core)\n",
        used.userCpuSeconds, used.systemCpuSeconds,
        100 * (used.userCpuSeconds + used.systemCpuSeconds)
            / (runSeconds + warmUpSeconds));
    std::printf("  log:            %d lines, %d exception lines\n", log.lines, log.exceptionLines);
    std::printf("soak: %s\n", passed ? "PASSED" : "FAILED");
    return passed ? 0 : 1;
}

} // namespace
} // namespace korvalith::test

int main(int argc, char** argv)
{
    korvalith::test::Options options;
    CLI::App app{"Soak test of the plugin: many cameras at a realistic rate for a long time"};
    app.add_option("--minutes", options.minutes, "measured run time")->check(CLI::PositiveNumber);
    app.add_option("--cameras", options.cameras, "device agents")->check(CLI::Range(1, 1000));
    app.add_option("--appliances", options.appliances, "publishers sharing the cameras")
        ->check(CLI::Range(1, 100));
    app.add_option("--meta-rate", options.metaPerSecond, "meta messages per camera and second")
        ->check(CLI::Range(1, 1000));
    app.add_option("--event-rate", options.eventsPerSecond, "events per camera and second")
        ->check(CLI::Range(1, 1000));
    app.add_option("--port", options.port, "ingest port")->check(CLI::Range(1, 65535));
    app.add_option("--max-growth-mib", options.maxGrowthMiB, "resident growth allowed after warm-up");
    app.add_option("--work-dir", options.workDir, "where the log files go");
    // This macro returns from main itself on a bad argument or a request for help, so run() sees
    // only values that passed the checks above.
    CLI11_PARSE(app, argc, argv);
    try
    {
        return korvalith::test::run(options);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "soak: %s\n", e.what());
        return 1;
    }
}
