/*
 * Reads the JSON files that the benchmarks leave behind and turns them into the typed figures of
 * the report. readInputs() parses the files first, then passes each document through readPart() to
 * a converter, so that a missing or mistyped member is reported with a path. The converters are
 * strict: they use at() for what they need and throw rather than fill in a default. The lookups at
 * the end find one entry in the converted lists and throw when there is none.
 */
#include "bench_inputs.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace korvalith::bench {

namespace {

using nlohmann::json;

/** The statistic of the repetitions that the report takes: robust against one slow repetition. */
constexpr const char* kAggregate = "median";
constexpr const char* kHandlePrefix = "handle/";
constexpr const char* kParsePrefix = "parse/";

json readJson(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    try
    {
        return json::parse(file);
    }
    catch (const json::exception& e)
    {
        // The parser's message says where in the text it failed but not in which file, so the path
        // is put in front.
        throw std::runtime_error(path + ": " + e.what());
    }
}

double toMicroseconds(double time, const std::string& unit)
{
    // Each entry is the number of microseconds in one unit: 2500 ns becomes 2.5 and 3 ms becomes
    // 3000. An unknown unit throws, since a guessed factor would distort the figures unnoticed.
    static const std::map<std::string, double> kPerMicrosecond{
        {"ns", 1e-3}, {"us", 1.0}, {"ms", 1e3}, {"s", 1e6}};
    const auto factor = kPerMicrosecond.find(unit);
    if (factor == kPerMicrosecond.end())
        throw std::runtime_error("unknown time unit " + unit);
    return time * factor->second;
}

/** Median real time of each benchmark, by its name without the aggregate's suffix, in us. */
std::map<std::string, double> medianTimes(const json& document)
{
    std::map<std::string, double> times;
    for (const auto& benchmark: document.at("benchmarks"))
    {
        // The benchmark output mixes single repetitions with their aggregates. value() lets
        // entries without these members pass as no match, so a run made without repetitions yields
        // an empty map, and translationCosts() then throws.
        if (benchmark.value("run_type", "") != "aggregate"
            || benchmark.value("aggregate_name", "") != kAggregate)
        {
            continue;
        }
        times[benchmark.at("run_name").get<std::string>()] = toMicroseconds(
            benchmark.at("real_time").get<double>(), benchmark.at("time_unit").get<std::string>());
    }
    return times;
}

std::vector<TranslationCost> translationCosts(const json& benchmarks, const json& selection)
{
    const auto times = medianTimes(benchmarks);
    std::vector<TranslationCost> costs;
    // The selection decides which kinds appear and in what order; benchmarks of other kinds are
    // ignored. A kind needs both its handle/ and its parse/ median, as a cost with one of them
    // could not be compared.
    for (const auto& message: selection)
    {
        TranslationCost cost;
        cost.kind = message.at("kind").get<std::string>();
        cost.origin = message.at("origin").get<std::string>();
        cost.bytes = message.at("bytes").get<std::size_t>();
        const auto handle = times.find(kHandlePrefix + cost.kind);
        const auto parse = times.find(kParsePrefix + cost.kind);
        if (handle == times.end() || parse == times.end())
            throw std::runtime_error("no median time of the benchmarks of " + cost.kind);
        cost.handleUs = handle->second;
        cost.parseUs = parse->second;
        costs.push_back(cost);
    }
    return costs;
}

RatePoint ratePoint(const json& trial)
{
    // The values go in by position, so their order must match the fields of RatePoint.
    return {trial.at("rate").get<double>(), trial.at("p50_us").get<double>(),
        trial.at("p90_us").get<double>(), trial.at("p99_us").get<double>(),
        trial.at("p999_us").get<double>(), trial.at("kept_up").get<bool>()};
}

std::vector<DeliveryFigures> deliveryFigures(const json& document)
{
    std::vector<DeliveryFigures> runs;
    for (const auto& run: document.at("runs"))
    {
        DeliveryFigures figures;
        figures.cameras = run.at("cameras").get<int>();
        figures.lossFreeRate = run.at("loss_free_rate").get<double>();
        figures.latency = ratePoint(run.at("latency"));
        // A copy of the rate inside latency, so that both fields agree.
        figures.latencyRate = figures.latency.rate;
        figures.rssPerAddedCameraKib = run.at("rss_per_added_camera_kib").get<double>();
        for (const auto& trial: run.at("trials"))
            figures.trials.push_back(ratePoint(trial));
        runs.push_back(figures);
    }
    return runs;
}

double median(std::vector<double> values)
{
    // For an even count this is the upper of the two middle values, not their mean: 1, 2, 3, 4
    // gives 3. The result is thus one of the inputs, which cpuFigures() relies on. Sorting works
    // on a copy, so the caller's order stays.
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

/** The turns of each topology and camera count gathered, their median taken. */
std::vector<CpuFigures> cpuFigures(const std::vector<json>& documents)
{
    // Holds pointers into documents, which outlives the map. The key sorts the result by camera
    // count first, then by topology name.
    std::map<std::pair<int, std::string>, std::vector<const json*>> turns;
    for (const auto& document: documents)
    {
        turns[{document.at("cameras").get<int>(), document.at("topology").get<std::string>()}]
            .push_back(&document);
    }
    std::vector<CpuFigures> runs;
    for (const auto& [key, group]: turns)
    {
        CpuFigures figures;
        figures.cameras = key.first;
        figures.topology = key.second;
        for (const json* turn: group)
        {
            figures.usPerMessage.push_back(turn->at("cpu_us_per_message").get<double>());
            figures.sent += turn->at("sent").get<std::size_t>();
            figures.delivered += turn->at("delivered").get<std::size_t>();
        }
        figures.medianUsPerMessage = median(figures.usPerMessage);
        for (const json* turn: group)
        {
            // Exact comparison works because the median is one of these same values. The figures
            // below therefore come from one real turn and fit together; when several turns share
            // the value, the last of them counts.
            if (turn->at("cpu_us_per_message").get<double>() != figures.medianUsPerMessage)
                continue;
            figures.pctOfCore = turn->at("cpu_pct_of_core").get<double>();
            figures.windowS = turn->at("window_s").get<double>();
            figures.wakeUpsPerMessage = turn->at("voluntary_switches_per_message").get<double>();
        }
        // Taken from the first turn, on the premise that all turns of a group ran with the same
        // rate and threads. A group has at least one turn, since it is created by adding one.
        figures.ratePerCamera = group.front()->at("rate_per_camera").get<double>();
        figures.threads = group.front()->at("threads").get<int>();
        runs.push_back(figures);
    }
    return runs;
}

template<typename Read>
auto readPart(const std::string& path, const json& document, Read&& read)
{
    try
    {
        return read(document);
    }
    catch (const json::exception& e)
    {
        // Only JSON errors get the path; a runtime_error thrown by a converter passes through as
        // it is.
        throw std::runtime_error(path + ": " + e.what());
    }
}

} // namespace

BenchInputs readInputs(const InputPaths& paths)
{
    BenchInputs inputs;
    const json benchmarks = readJson(paths.translation);
    const json selection = readJson(paths.selection);
    const json delivery = readJson(paths.delivery);
    const json idle = readJson(paths.idle);

    inputs.translation = readPart(paths.translation, benchmarks,
        [&](const json& document) { return translationCosts(document, selection); });
    const auto topology = [&](const char* key)
    {
        // at(key) runs inside the callback, so that a topology missing from the document is
        // reported with the path too.
        return readPart(paths.delivery, delivery,
            [key](const json& document) { return deliveryFigures(document.at(key)); });
    };
    inputs.plugin = topology("plugin");
    inputs.rawRelay = topology("raw_relay");
    inputs.rawRelayParse = topology("raw_relay_parse");
    inputs.inProcessRelay = topology("inproc_relay");
    inputs.inProcessRelayParse = topology("inproc_relay_parse");
    inputs.pluginMemory = readPart(paths.delivery, delivery,
        [](const json& document) { return document.at("plugin").at("memory"); });
    inputs.idle = idle;
    std::vector<json> cpu;
    for (const auto& path: paths.cpu)
        cpu.push_back(readJson(path));
    // The vector becomes a JSON array to suit readPart() and is turned back for cpuFigures(). The
    // files are read as one group, so an error names the first path. With no CPU files the label
    // is "cpu" and the result is empty.
    inputs.cpu = readPart(paths.cpu.empty() ? std::string("cpu") : paths.cpu.front(), cpu,
        [](const std::vector<json>& documents) { return cpuFigures(documents); });

    // The parsed sources are kept beside the figures drawn from them; of the translation
    // benchmarks only the costs remain.
    inputs.documents = {
        {"translation_selection", selection},
        {"delivery", delivery},
        {"idle", idle},
        {"cpu", cpu},
    };
    return inputs;
}

const DeliveryFigures& atCameras(const std::vector<DeliveryFigures>& runs, int cameras)
{
    // Returns a reference into runs, which must outlive its use. The first match wins, and a
    // missing count throws, so callers need no check of their own.
    for (const auto& run: runs)
    {
        if (run.cameras == cameras)
            return run;
    }
    throw std::runtime_error("no delivery run at " + std::to_string(cameras) + " cameras");
}

const CpuFigures& cpuOf(const std::vector<CpuFigures>& runs, const std::string& topology,
    int cameras)
{
    for (const auto& run: runs)
    {
        if (run.topology == topology && run.cameras == cameras)
            return run;
    }
    throw std::runtime_error("no CPU run of " + topology + " at " + std::to_string(cameras)
        + " cameras");
}

const TranslationCost& ofKind(const std::vector<TranslationCost>& costs, const std::string& kind)
{
    for (const auto& cost: costs)
    {
        if (cost.kind == kind)
            return cost;
    }
    throw std::runtime_error("no translation cost of " + kind);
}

} // namespace korvalith::bench
