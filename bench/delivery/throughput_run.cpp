/*
 * Measures the plugin and four raw relays side by side and writes the figures as one JSON
 * document. runThroughput() builds a Side for each topology, then for each camera count adds the
 * cameras, runs the latency turns and searches the loss-free rate of the sides that ask for it.
 * Each Side owns its recorder, topology, publisher and runner and gathers its own results in runs.
 * An optional memory run of the plugin comes last, because its rate derives from the loss-free
 * rate found before.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include <common/bench_message.h>
#include <common/clock.h>
#include <common/delivery_recorder.h>
#include <common/paced_publisher.h>
#include <tests/support/process_probes/process_usage.h>
#include <tests/support/process_probes/tcp_ports.h>

#include "delivery_runs.h"
#include "plugin_topology.h"
#include "raw_relay_topology.h"

namespace korvalith::bench {

using test::loopbackPortListening;
using test::residentBytes;

namespace {

using nlohmann::json;

constexpr int kLoopbackPort = 788;
constexpr double kCameraWaitS = 30;
/** The memory run sends in runs of this many, reading the resident memory after each. */
constexpr std::size_t kMemoryRunMessages = 10000;
/** The memory run's rate: a share of the loss-free rate, so that no queue fills. */
constexpr double kMemoryRateShare = 0.5;
constexpr double kMemoryMaxRate = 20000;
/** The latency runs of the topologies take this many turns each. */
constexpr int kLatencyTurns = 4;

json toJson(const TrialResult& trial)
{
    return {
        {"rate", trial.offeredRate},
        {"sent", trial.latency.sent},
        {"delivered", trial.latency.delivered},
        {"p50_us", trial.latency.p50Us},
        {"p90_us", trial.latency.p90Us},
        {"p99_us", trial.latency.p99Us},
        {"p999_us", trial.latency.p999Us},
        {"max_us", trial.latency.maxUs},
        {"kept_up", trial.keptUp},
    };
}

void log(const std::string& text)
{
    std::cerr << "bench: " << text << std::endl;
}

std::vector<StampedMessage> stampedMessages(const std::string& sample, int cameras)
{
    std::vector<StampedMessage> messages;
    // The index in the vector is the camera's number, so message i carries cameraId(i).
    for (int camera = 0; camera < cameras; ++camera)
        messages.emplace_back(sample, cameraId(camera));
    return messages;
}

json memoryRun(DeliveryRunner& runner, std::size_t total, double lossFreeRate)
{
    // Half the loss-free rate, kept between 1000 and 20000: a loss-free rate of 30000 gives 15000,
    // 60000 gives 20000 and 500 gives 1000. The floor also keeps the division below from meeting a
    // rate of zero.
    const double rate = std::max(1000.0, std::min(kMemoryMaxRate, kMemoryRateShare * lossFreeRate));
    const std::int64_t before = residentBytes() / 1024;
    json series = json::array();
    std::size_t delivered = 0;
    // Each pass sends about kMemoryRunMessages and adds one reading, so a total of 30000 gives a
    // series of three. Steady growth along the series shows a leak better than the two end values
    // do.
    for (std::size_t sent = 0; sent < total; sent += kMemoryRunMessages)
    {
        const auto trial = runner.run(rate, double(kMemoryRunMessages) / rate);
        delivered += trial.latency.delivered;
        series.push_back(residentBytes() / 1024);
    }
    const std::int64_t after = residentBytes() / 1024;
    return {
        {"messages", total},
        {"rate", rate},
        {"delivered", delivered},
        {"rss_before_kib", before},
        {"rss_after_kib", after},
        {"growth_kib", after - before},
        {"rss_series_kib", series},
    };
}

/** One topology of the side-by-side runs, with its own appliance side and recorder. */
struct Side
{
    /** `key`: its name in the run's document; `searched`: whether its loss-free rate is sought. */
    Side(std::string name, std::string key, bool searched, std::size_t capacity, int maxCameras):
        name(std::move(name)),
        key(std::move(key)),
        searched(searched),
        recorder(std::make_unique<DeliveryRecorder>(capacity, maxCameras))
    {
    }

    void addCameras(int cameras)
    {
        const std::int64_t rssBefore = residentBytes() / 1024;
        added = cameras - cameraCount;
        topology->setCameraCount(cameras);
        // Waits until each camera is reached, so that the memory reading below includes what the
        // new cameras set up on their own threads and no later run starts with a camera missing.
        if (!waitForCameras(*publisher, *recorder, cameras, kCameraWaitS))
            throw std::runtime_error(name + ": cameras unreachable");
        // The resident memory is that of the whole process, so the growth belongs to this side
        // only while no other side adds cameras. Going from 10 to 50 cameras with 40000 KiB of
        // growth gives 1000 KiB each; with none added the figure is 0.
        rssPerAddedCameraKib = added > 0 ? double(residentBytes() / 1024 - rssBefore) / added : 0.0;
        cameraCount = cameras;
    }

    void addRun(int cameras, const TrialResult& latency, const RateSearchResult& search)
    {
        json trials = json::array();
        for (const auto& trial: search.trials)
            trials.push_back(toJson(trial));
        runs.push_back({
            {"cameras", cameras},
            {"loss_free_rate", search.lossFreeRate},
            {"latency", toJson(latency)},
            {"rss_per_added_camera_kib", rssPerAddedCameraKib},
            {"trials", trials},
        });
    }

    std::string summary() const
    {
        // Describes the newest run, so addRun() must come first: back() needs an entry. A side
        // whose rate is not sought shows only its latency.
        const json& run = runs.back();
        return name + ": " + (searched
            ? "loss-free " + std::to_string(long(run["loss_free_rate"].get<double>())) + " msgs/s, "
            : std::string()) + "p50 " + std::to_string(long(run["latency"]["p50_us"].get<double>()))
            + " us";
    }

    // Declaration order matters: members are destroyed in reverse, so the runner goes before the
    // publisher and recorder it was given, and the topology before the recorder that its threads
    // write to.
    std::string name;
    std::string key;
    bool searched;
    std::unique_ptr<DeliveryRecorder> recorder;
    std::unique_ptr<Topology> topology;
    std::unique_ptr<PacedPublisher> publisher;
    std::unique_ptr<DeliveryRunner> runner;
    int cameraCount = 0;
    int added = 0;
    double rssPerAddedCameraKib = 0;
    json runs = json::array();
};

/**
 * The latency at one rate of each runner, from short runs that take turns, so that a passing load
 * of the machine falls on all of them alike; the figures are those of the pooled arrivals.
 */
std::vector<TrialResult> latencySideBySide(const std::vector<DeliveryRunner*>& runners,
    double rate, double seconds)
{
    std::vector<std::vector<double>> pools(runners.size());
    std::vector<std::size_t> sent(runners.size(), 0);
    std::vector<bool> keptUp(runners.size(), true);
    for (int turn = 0; turn < kLatencyTurns; ++turn)
    {
        // The runners take turns within each round, so 20 s gives each of them four runs of 5 s,
        // spread over the whole measurement.
        for (std::size_t i = 0; i < runners.size(); ++i)
        {
            const TrialResult trial = runners[i]->run(rate, seconds / kLatencyTurns);
            // Gathered right after the runner's own run, before its next turn. Percentiles are
            // then computed over all arrivals, since those of single turns cannot be averaged into
            // a true percentile.
            runners[i]->appendLatencies(pools[i]);
            sent[i] += trial.latency.sent;
            // One turn that fell behind marks the whole result as not kept up.
            keptUp[i] = keptUp[i] && trial.keptUp;
        }
    }
    std::vector<TrialResult> results;
    for (std::size_t i = 0; i < runners.size(); ++i)
        results.push_back({rate, latencyStats(std::move(pools[i]), sent[i]), keptUp[i]});
    return results;
}

} // namespace

std::string readMessage(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    // Takes the first line only, so the message must be written on one line. A file that cannot be
    // opened fails here too, as getline() then reads nothing.
    if (!std::getline(file, line) || line.empty())
        throw std::runtime_error("no message in " + path);
    return line;
}

void requireLoopbackEndpointFree(double timeoutS)
{
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(timeoutS));
    bool told = false;
    // The port is tested before the deadline, so a free port passes even with a timeout of zero.
    // The notice is logged once, while the test repeats every 200 ms.
    while (loopbackPortListening(kLoopbackPort))
    {
        if (Clock::now() > deadline)
            throw std::runtime_error("another engine keeps 127.0.0.1:788 bound");
        if (!told)
            log("waiting for another engine to release 127.0.0.1:788");
        told = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

void writeJsonFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path);
    file << text << '\n';
    // The stream keeps its error state, so this one test covers a failed open as well as a failed
    // write.
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

void runThroughput(const ThroughputOptions& options)
{
    // cameraCounts must hold at least one entry, since the iterator is dereferenced at once.
    const int maxCameras = *std::max_element(options.cameraCounts.begin(),
        options.cameraCounts.end());
    const std::string sample = readMessage(options.messagePath);
    // Room for the largest run planned: 50000 messages/s for 2 s against 1000/s for 20 s and the
    // 10000 of a memory pass gives 100000. Rounded up, so that a fraction of a message still gets
    // a place.
    const auto capacity = std::size_t(std::ceil(std::max(
        options.search.maxRate * options.search.trialSeconds,
        std::max(options.latencyRate * options.latencySeconds, double(kMemoryRunMessages)))));

    requireLoopbackEndpointFree(120);
    // Measured on camera 0 and used for all cameras, which holds as long as stamping puts the
    // marker at the same offset whatever the camera's id.
    const std::size_t markerOffset = StampedMessage(sample, cameraId(0)).markerOffset();
    using Work = RawRelayTopology::ReceiverWork;
    using Link = RawRelayTopology::ReceiverLink;
    // The raw relays, over TCP and in process, with receivers that only read the marker or that
    // parse each message; the rate is sought of the plugin and of the floors that its targets
    // name.
    struct RawSide { const char* name; const char* key; bool searched; Work work; Link link; };
    const RawSide rawSides[] = {
        {"raw relay", "raw_relay", true, Work::none, Link::tcp},
        {"raw relay with parse", "raw_relay_parse", false, Work::parse, Link::tcp},
        {"in-process relay", "inproc_relay", false, Work::none, Link::inProcess},
        {"in-process relay with parse", "inproc_relay_parse", true, Work::parse, Link::inProcess},
    };
    std::vector<std::unique_ptr<Side>> sides;
    for (const RawSide& raw: rawSides)
    {
        auto& side = *sides.emplace_back(std::make_unique<Side>(raw.name, raw.key,
            raw.searched && !options.latencyOnly, capacity, maxCameras));
        side.topology = std::make_unique<RawRelayTopology>(*side.recorder, markerOffset, raw.work,
            raw.link);
    }
    // The reference stays valid when the vector grows, because the vector holds pointers and the
    // Side itself does not move.
    Side& plugin = *sides.emplace_back(std::make_unique<Side>("plugin", "plugin",
        !options.latencyOnly, capacity, maxCameras));
    plugin.topology = std::make_unique<PluginTopology>(options.libraryPath, *plugin.recorder);
    for (auto& side: sides)
    {
        // Made for the largest camera count at once; the count in use is handed to the runner
        // instead.
        side->publisher = std::make_unique<PacedPublisher>(side->topology->ingestEndpoint(),
            stampedMessages(sample, maxCameras));
    }

    for (const int cameras: options.cameraCounts)
    {
        std::vector<DeliveryRunner*> runners;
        std::vector<DeliveryRunner*> searched;
        for (auto& side: sides)
        {
            side->addCameras(cameras);
            // Replaced for each camera count. The last one stays in place after the loop, so the
            // memory run uses the last count of the list.
            side->runner = std::make_unique<DeliveryRunner>(*side->publisher, *side->recorder,
                cameras, options.search);
            runners.push_back(side->runner.get());
            if (side->searched)
                searched.push_back(side->runner.get());
        }
        const auto latencies = latencySideBySide(runners, options.latencyRate,
            options.latencySeconds);
        const auto searches = searchSideBySide(searched);
        std::string summary = std::to_string(cameras) + " cameras";
        for (std::size_t i = 0, search = 0; i < sides.size(); ++i)
        {
            // searches has entries only for the searched sides, in their order, so its index moves
            // on only when one is used. With sides 0, 3 and 4 searched, side 3 takes entry 1 and
            // side 4 entry 2.
            sides[i]->addRun(cameras, latencies[i], sides[i]->searched ? searches[search++]
                : RateSearchResult{});
            summary += "; " + sides[i]->summary();
        }
        log(summary);
    }

    json result = {{"message_bytes", sample.size()}};
    // The double braces make an object with one member; with single braces the JSON library would
    // build an array of the two values.
    for (const auto& side: sides)
        result[side->key] = {{"runs", side->runs}};
    // The report's reader requires this member, so a document written without a memory run is
    // refused there.
    if (options.memoryMessages > 0)
    {
        result["plugin"]["memory"] = memoryRun(*plugin.runner, options.memoryMessages,
            plugin.runs.back()["loss_free_rate"].get<double>());
    }
    writeJsonFile(options.outPath, result.dump(2));
}

} // namespace korvalith::bench
