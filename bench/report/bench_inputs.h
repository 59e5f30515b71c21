#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvalith::bench {

/** Handling and parse time of one message of the translation set, in microseconds. */
struct TranslationCost
{
    std::string kind;
    std::string origin; //< file:line of the sample
    std::size_t bytes = 0;
    double handleUs = 0;
    double parseUs = 0;
};

/** One rate of a delivery run: a trial of the rate search, or the latency run. */
struct RatePoint
{
    double rate = 0;
    double p50Us = 0;
    double p90Us = 0;
    double p99Us = 0;
    double p999Us = 0;
    bool keptUp = false;
};

/** The figures of one topology at one camera count. */
struct DeliveryFigures
{
    int cameras = 0;
    double lossFreeRate = 0;
    double latencyRate = 0;
    RatePoint latency; //< the run at the fixed latency rate
    double rssPerAddedCameraKib = 0;
    std::vector<RatePoint> trials; //< in the order they ran
};

/** The CPU per delivered message of one topology at one camera count, over the turns of the run. */
struct CpuFigures
{
    std::string topology; //< "plugin", "raw_relay_parse" or "inproc_relay_parse"
    int cameras = 0;
    double ratePerCamera = 0;
    std::vector<double> usPerMessage; //< one per turn, in the order they ran
    double medianUsPerMessage = 0;
    double pctOfCore = 0; //< of the median turn
    double windowS = 0; //< of the median turn
    double wakeUpsPerMessage = 0; //< voluntary context switches, of the median turn
    int threads = 0;
    std::size_t sent = 0; //< over all turns
    std::size_t delivered = 0; //< over all turns
};

/** What the benchmark programs of one run wrote, read back for the report. */
struct BenchInputs
{
    std::vector<TranslationCost> translation; //< in the order of the set
    std::vector<DeliveryFigures> plugin;
    /** The raw relays: receivers over TCP, each with its own context, or in the relay's context. */
    std::vector<DeliveryFigures> rawRelay;
    /** Latency only: the raw relay whose receivers parse each message before taking the time. */
    std::vector<DeliveryFigures> rawRelayParse;
    /** Latency only. */
    std::vector<DeliveryFigures> inProcessRelay;
    std::vector<DeliveryFigures> inProcessRelayParse;
    nlohmann::json pluginMemory; //< the memory run through the plugin
    nlohmann::json idle; //< idle agents: CPU, memory, stop times
    std::vector<CpuFigures> cpu; //< by camera count, then topology
    /** The documents as read, kept whole for results.json. */
    std::map<std::string, nlohmann::json> documents;
};

struct InputPaths
{
    std::string translation; //< Google Benchmark's JSON output
    std::string selection; //< selection.json of the translation benchmark
    std::string delivery; //< the plugin and the raw relay side by side
    std::string idle;
    std::vector<std::string> cpu; //< one document per CPU run (topology, camera count, turn)
};

/** Reads every input; throws std::runtime_error naming the file that is missing or malformed. */
BenchInputs readInputs(const InputPaths& paths);

/** The delivery figures at this camera count; throws std::runtime_error if the run has none. */
const DeliveryFigures& atCameras(const std::vector<DeliveryFigures>& runs, int cameras);

/** The CPU figures of the topology at this camera count; throws std::runtime_error if none. */
const CpuFigures& cpuOf(const std::vector<CpuFigures>& runs, const std::string& topology,
    int cameras);

/** The translation cost of this kind; throws std::runtime_error if the set has none. */
const TranslationCost& ofKind(const std::vector<TranslationCost>& costs, const std::string& kind);

} // namespace korvalith::bench
