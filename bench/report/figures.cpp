/*
 * Turns the measurements of one benchmark run into a flat list of figures, some with a target, and
 * renders that list as a text table, a Markdown table or a JSON document. collectFigures passes
 * one FigureList through the add functions; each sets its section title and then appends, so the
 * order of the calls is the order of the tables. The renderers do not measure or group anything
 * again: both tables go through walkTable, which starts a heading where the section changes and
 * counts the targets met. Ratios are formed between topologies at the same camera count, and a
 * lookup that finds no counterpart throws instead of leaving a gap.
 */
#include "figures.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace korvalith::bench {

namespace {

using nlohmann::json;

// The targets of the message path, each a bound on a figure or on a ratio of two figures of the
// same run, so that the speed of the machine cancels out.
constexpr double kHandlingToParseMax = 1.3;
// Kinds whose handling / parse ratio is bounded. The ratio of another kind is still listed, but
// without a target, so it does not enter the count of targets met.
const std::set<std::string> kHandlingTargetKinds{"event", "meta"};
/** The kind of message that the delivery runs send, whose parse time bounds the latency. */
constexpr const char* kDeliveredKind = "event";
/** The plugin's loss-free rate beside the in-process floor whose receivers parse. */
constexpr double kRateToInProcessParseMin = 0.8;
// Camera counts at which the rate ratio is bounded; at other counts it is only reported. With the
// minimum of 0.8, a plugin at 8500 msgs/s beside a floor of 10000 gives 0.85 and meets the target.
const std::set<int> kRateTargetCameras{16, 64};
/** The plugin's p50 where the latency targets below do not apply: raw relay + this × parse. */
constexpr double kLatencyParseAllowance = 1.5;
/** The plugin's p50 and p99 beside the TCP raw relay's and the in-process floor's with parse. */
constexpr double kLatencyToRawMax = 1.0;
constexpr double kLatencyToInProcessParseMax = 1.2;
// These counts choose between two kinds of bound: here the p50 and p99 ratios carry targets, and
// at other counts the plugin's p50 gets an absolute limit instead.
const std::set<int> kLatencyTargetCameras{16, 64};
// Both idle limits are in percent of one core, the unit of the figures they bound in addIdle.
constexpr double kIdleRelayUpPctMax = 0.5;
constexpr double kIdleRelayAbsentPctMax = 1.0;
/** The agents are connected by then: the probe's round trip and a probe interval. */
constexpr double kServedAfterBindSMax = 1.5;
constexpr double kRssPerAgentKibMax = 512;
constexpr double kThreadsPerAgentMax = 1;
/** The mailbox of the agent's socket; an in-process connection takes none. */
constexpr double kDescriptorsPerAgentMax = 1;
// In KiB like the figure it bounds: 512 * 1024 KiB is 512 MiB.
constexpr double kFloodPeakRssKibMax = 512 * 1024;
/** Flat: a leak of 10 bytes per message would pass it over the memory run. */
constexpr double kRssGrowthKibMax = 1024;
/**
 * What the plugin takes from the server per message: well under a peer of the relay over TCP
 * whose receivers only parse, and little beyond such receivers in the relay's own context.
 */
constexpr double kCpuToTcpParseMax = 0.7;
constexpr double kCpuToInProcessParseMax = 1.25;
// These must equal the topology strings in CpuFigures: addCpu skips entries that do not match the
// plugin's name, and cpuOf throws when a relay's name finds nothing.
constexpr const char* kCpuPlugin = "plugin";
constexpr const char* kCpuRawParse = "raw_relay_parse";
constexpr const char* kCpuInProcessParse = "inproc_relay_parse";
/** The subscription loop and the relay look at their stop flags once per poll of 1000 ms. */
constexpr double kStopSMax = 1.2;

// The titles serve as headings and also as the grouping key: walkTable starts a new section when
// the text differs from that of the figure before, so two neighbouring sections need different
// titles.
const char* const kTranslationSection = "Translation of one message (median of repetitions)";
const char* const kDeliverySection =
    "End to end through the plugin beside the raw relays, over TCP and in process";
const char* const kCpuSection =
    "CPU of the whole process per delivered message (median of turns; publisher in another process)";
const char* const kIdleSection = "Idle agents";
const char* const kMemorySection = "Memory";
const char* const kStopSection = "Stop";

// Collects figures in the order they are added and stamps each with the section set last, so
// section() has to come before the first add() of a group.
class FigureList
{
public:
    void section(std::string name) { m_section = std::move(name); }

    void add(std::string name, std::string label, std::string unit, double value,
        std::optional<Target> target = std::nullopt, std::string note = {})
    {
        // Aggregate initialisation: the values must stay in the order in which Figure declares its
        // fields. The section is copied because later figures need it too, while the other strings
        // are moved.
        m_figures.push_back({m_section, std::move(name), std::move(label), std::move(unit), value,
            std::move(target), std::move(note)});
    }

    // Moves the figures out, so it is meant as the last call on the list.
    std::vector<Figure> take() { return std::move(m_figures); }

private:
    std::string m_section;
    std::vector<Figure> m_figures;
};

std::string formatNumber(double value)
{
    char text[32];
    const double magnitude = value < 0 ? -value : value;
    std::snprintf(text, sizeof(text), magnitude >= 1000 ? "%.0f" : magnitude >= 10 ? "%.1f"
        : "%.3f", value);
    return text;
}

// The operator text is shown in the tables and also read by Figure::met, which compares it with
// "<=".
std::optional<Target> atMost(double limit) { return Target{"<=", limit}; }
std::optional<Target> atLeast(double limit) { return Target{">=", limit}; }

// A reference of zero or below gives 0 instead of a division by zero, which would put an infinity
// or NaN into the tables and the JSON.
double ratio(double value, double reference)
{
    return reference > 0 ? value / reference : 0;
}

void addTranslation(FigureList& list, const BenchInputs& inputs)
{
    list.section(kTranslationSection);
    for (const auto& cost: inputs.translation)
    {
        // The kind becomes part of the name, for example "translation.event.ratio", which is what
        // tells the entries apart in results.json.
        const std::string key = "translation." + cost.kind + ".";
        const std::string label = cost.kind + " (" + std::to_string(cost.bytes) + " B): ";
        list.add(key + "handle_us", label + "whole handling", "us", cost.handleUs);
        list.add(key + "parse_us", label + "json::parse alone", "us", cost.parseUs);
        list.add(key + "ratio", label + "handling / parse", "x", ratio(cost.handleUs, cost.parseUs),
            kHandlingTargetKinds.count(cost.kind) ? atMost(kHandlingToParseMax) : std::nullopt);
    }
}

/** The figures of every topology of the delivery runs at one camera count. */
struct DeliveryAt
{
    // References into the BenchInputs being reported, not copies, so a DeliveryAt must not outlive
    // it.
    const DeliveryFigures& plugin;
    const DeliveryFigures& raw;
    const DeliveryFigures& rawParse;
    const DeliveryFigures& inProcess;
    const DeliveryFigures& inProcessParse;
};

/** Where the latency goes: the parse as the receiving thread meets it, and the rest. */
std::string latencyNote(const DeliveryAt& at, double benchmarkParseUs)
{
    // The cost of parsing is taken as the difference of two medians of relays that differ in the
    // parse: with a p50 of 100 us for the raw relay and 130 us for the parsing one, the note says
    // 30.0 us. Noise between the runs can make it negative.
    const double tcpParseUs = at.rawParse.latency.p50Us - at.raw.latency.p50Us;
    const double inProcessParseUs = at.inProcessParse.latency.p50Us - at.inProcess.latency.p50Us;
    char note[400];
    // The last figure is printed with %+.1f so that its sign is always visible: a plus means that
    // the plugin is slower than the in-process receiver that only parses.
    std::snprintf(note, sizeof(note),
        "on the receiving thread json::parse alone adds %.1f us to the TCP raw relay's p50 and "
        "%.1f us to the in-process relay's, against %.1f us in the benchmark; the plugin's p50 "
        "minus that of an in-process receiver that only parses: %+.1f us",
        tcpParseUs, inProcessParseUs, benchmarkParseUs,
        at.plugin.latency.p50Us - at.inProcessParse.latency.p50Us);
    return note;
}

// The note for the p99 figures. It gives the p99.9 of the plugin and of its two floors, which has
// no row of its own in the table.
std::string tailNote(const DeliveryAt& at)
{
    return "p99.9: plugin " + formatNumber(at.plugin.latency.p999Us) + " us, TCP raw relay "
        + formatNumber(at.raw.latency.p999Us) + " us, in-process relay with parse "
        + formatNumber(at.inProcessParse.latency.p999Us) + " us";
}

/** One percentile of every topology, then the plugin's against the two floors of its targets. */
void addLatency(FigureList& list, const DeliveryAt& at, const std::string& key,
    const std::string& label, const std::string& percentile, double RatePoint::*value,
    std::optional<Target> pluginTarget, const std::string& note)
{
    // The cast drops the fraction, so a rate of 2000.7 reads "2000". The plugin's rate labels the
    // rows of the other topologies as well, which assumes that they ran at the same one.
    const std::string rate = " at " + std::to_string(long(at.plugin.latencyRate)) + " msgs/s";
    const std::string figure = percentile + "_us";
    // Decides only the two ratio targets below; the bound on the plugin's own value comes from the
    // caller in pluginTarget.
    const bool targeted = kLatencyTargetCameras.count(at.plugin.cameras) > 0;
    // The pointer to member selects the percentile, so one function serves p50 and p99. The caller
    // must pass a matching `percentile` text, since that alone forms the names and labels.
    list.add(key + "raw." + figure, label + "TCP raw relay " + percentile + rate, "us",
        at.raw.latency.*value);
    list.add(key + "raw_parse." + figure, label + "TCP raw relay, receiver parses, " + percentile
        + rate, "us", at.rawParse.latency.*value);
    list.add(key + "inproc." + figure, label + "in-process relay " + percentile + rate, "us",
        at.inProcess.latency.*value);
    list.add(key + "inproc_parse." + figure, label + "in-process relay, receiver parses, "
        + percentile + rate, "us", at.inProcessParse.latency.*value);
    // The 1.5 in the label is plain text that repeats kLatencyParseAllowance, so the two have to
    // change together. The suffix appears only with a target, because it explains where that limit
    // comes from.
    list.add(key + "plugin." + figure, label + "plugin " + percentile + rate
        + (pluginTarget ? " (TCP raw + 1.5 x parse)" : ""), "us", at.plugin.latency.*value,
        pluginTarget, note);
    // The same note goes to the plugin's figure and to both ratios; the renderers print it under
    // each of them that misses its target, and nowhere else.
    list.add(key + percentile + "_to_raw", label + "plugin / TCP raw relay " + percentile, "x",
        ratio(at.plugin.latency.*value, at.raw.latency.*value),
        targeted ? atMost(kLatencyToRawMax) : std::nullopt, note);
    list.add(key + percentile + "_to_inproc_parse",
        label + "plugin / in-process relay with parse " + percentile, "x",
        ratio(at.plugin.latency.*value, at.inProcessParse.latency.*value),
        targeted ? atMost(kLatencyToInProcessParseMax) : std::nullopt, note);
}

void addDelivery(FigureList& list, const BenchInputs& inputs)
{
    list.section(kDeliverySection);
    // Looked up once before the loop: the parse time of the delivered kind from the translation
    // benchmark. ofKind throws if the set lacks that kind, which ends the report.
    const double parseUs = ofKind(inputs.translation, kDeliveredKind).parseUs;
    for (const auto& plugin: inputs.plugin)
    {
        // The plugin's runs decide which camera counts are reported. Each of the four relay lists
        // must hold the same count, or atCameras throws; a count that only a relay ran is left
        // out.
        const DeliveryAt at{plugin, atCameras(inputs.rawRelay, plugin.cameras),
            atCameras(inputs.rawRelayParse, plugin.cameras),
            atCameras(inputs.inProcessRelay, plugin.cameras),
            atCameras(inputs.inProcessRelayParse, plugin.cameras)};
        const std::string key = "e2e.cameras_" + std::to_string(plugin.cameras) + ".";
        const std::string label =
            std::to_string(plugin.cameras) + (plugin.cameras == 1 ? " camera: " : " cameras: ");

        list.add(key + "raw.loss_free_rate", label + "TCP raw relay loss-free rate", "msgs/s",
            at.raw.lossFreeRate);
        list.add(key + "inproc_parse.loss_free_rate",
            label + "in-process relay with parse loss-free rate", "msgs/s",
            at.inProcessParse.lossFreeRate);
        list.add(key + "plugin.loss_free_rate", label + "plugin loss-free rate", "msgs/s",
            plugin.lossFreeRate);
        // Reported without a target; the bound on the rate is set against the in-process relay
        // whose receivers parse, just below.
        list.add(key + "rate_to_raw", label + "plugin / TCP raw relay rate", "x",
            ratio(plugin.lossFreeRate, at.raw.lossFreeRate));
        list.add(key + "rate_to_inproc_parse", label + "plugin / in-process relay with parse rate",
            "x", ratio(plugin.lossFreeRate, at.inProcessParse.lossFreeRate),
            kRateTargetCameras.count(plugin.cameras) ? atLeast(kRateToInProcessParseMin)
                : std::nullopt);

        // Where the ratios below bound the p50, the plugin's own p50 has no target of its own.
        const bool targeted = kLatencyTargetCameras.count(plugin.cameras) > 0;
        // Where the ratios carry no targets, the limit is built from this run: a raw p50 of 100 us
        // and a parse of 20 us allow 100 + 1.5 * 20 = 130 us.
        addLatency(list, at, key, label, "p50", &RatePoint::p50Us,
            targeted ? std::nullopt
                : atMost(at.raw.latency.p50Us + kLatencyParseAllowance * parseUs),
            latencyNote(at, parseUs));
        // A difference in microseconds, so it can be negative when the plugin is the faster of the
        // two.
        list.add(key + "plugin_beyond_parse_us",
            label + "plugin p50 - in-process relay with parse p50", "us",
            plugin.latency.p50Us - at.inProcessParse.latency.p50Us);
        // The p99 has no absolute limit at any camera count; only its two ratios can be missed.
        addLatency(list, at, key, label, "p99", &RatePoint::p99Us, std::nullopt, tailNote(at));
    }
}

// Joins the medians' raw material in the order the turns ran, for example "12.1, 12.4, 11.9", so
// that a missed ratio can be judged against the spread between turns.
std::string turnsText(const CpuFigures& run)
{
    std::string text;
    for (const double turn: run.usPerMessage)
        text += (text.empty() ? "" : ", ") + formatNumber(turn);
    return text;
}

void addCpu(FigureList& list, const BenchInputs& inputs)
{
    list.section(kCpuSection);
    for (const auto& plugin: inputs.cpu)
    {
        // The list mixes the topologies, so the plugin's entries drive the loop and the two relays
        // of the same camera count are looked up from there. Without this test a relay's entry
        // would be reported as if it were the plugin's.
        if (plugin.topology != kCpuPlugin)
            continue;
        const CpuFigures& tcp = cpuOf(inputs.cpu, kCpuRawParse, plugin.cameras);
        const CpuFigures& inProcess = cpuOf(inputs.cpu, kCpuInProcessParse, plugin.cameras);
        const std::string key = "cpu.cameras_" + std::to_string(plugin.cameras) + ".";
        const std::string label = std::to_string(plugin.cameras) + " cameras x "
            + formatNumber(plugin.ratePerCamera) + "/s: ";
        const std::string turns = "turns of the plugin: " + turnsText(plugin)
            + " us; of the TCP raw relay with parse: " + turnsText(tcp)
            + " us; of the in-process relay with parse: " + turnsText(inProcess) + " us";
        // Holds references into inputs.cpu; `key` is the middle part of the figure's name and
        // `name` the matching part of its label.
        struct Path { const char* key; const char* name; const CpuFigures& figures; };
        const Path paths[] = {{"raw_parse", "TCP raw relay with parse", tcp},
            {"inproc_parse", "in-process relay with parse", inProcess},
            {"plugin", "plugin", plugin}};
        // Each figure of the three paths side by side.
        const auto addOfPaths =
            [&](const std::string& figure, const std::string& text, const std::string& unit,
                auto value)
            {
                for (const Path& path: paths)
                {
                    // The cast lets the integer thread count pass through the same code as the
                    // figures that are already double.
                    list.add(key + path.key + "." + figure, label + path.name + text, unit,
                        double(value(path.figures)));
                }
            };

        addOfPaths("us_per_message", "", "us",
            [](const CpuFigures& run) { return run.medianUsPerMessage; });
        // Both ratios compare the medians over the turns and carry all turns as their note. A
        // plugin at 14 us beside a TCP relay at 25 us gives 0.560, within the limit of 0.7.
        list.add(key + "ratio_to_raw_parse", label + "plugin / TCP raw relay with parse", "x",
            ratio(plugin.medianUsPerMessage, tcp.medianUsPerMessage), atMost(kCpuToTcpParseMax),
            turns);
        list.add(key + "ratio_to_inproc_parse", label + "plugin / in-process relay with parse",
            "x", ratio(plugin.medianUsPerMessage, inProcess.medianUsPerMessage),
            atMost(kCpuToInProcessParseMax), turns);
        addOfPaths("pct_of_core", ", share of a core", "%",
            [](const CpuFigures& run) { return run.pctOfCore; });
        addOfPaths("wake_ups_per_message", ", threads woken per message", "",
            [](const CpuFigures& run) { return run.wakeUpsPerMessage; });
        addOfPaths("threads", ", threads", "", [](const CpuFigures& run) { return run.threads; });
        // Delivered over sent across all turns, without a target: 990 of 1000 messages gives
        // 0.990. The counts are converted first because an integer division would drop the
        // fraction.
        list.add(key + "plugin.delivered_share", label + "plugin, delivered / sent", "x",
            ratio(double(plugin.delivered), double(plugin.sent)));
    }
}

void addIdle(FigureList& list, const json& idle)
{
    // at() throws a nlohmann::json exception when a key is absent, and get() when the value has
    // the wrong type, so an incomplete document stops the report instead of showing zeros.
    const std::string agents = std::to_string(idle.at("agents").get<int>()) + " agents";
    const std::string over = " over " + std::to_string(long(idle.at("seconds").get<double>())) + " s";
    list.section(kIdleSection);
    // The baseline has no target: it shows what the process uses without agents, for reading the
    // two figures below.
    list.add("idle.baseline_cpu_pct", "host and idle engine without agents", "% core",
        idle.at("baseline_cpu_pct").get<double>());
    list.add("idle.relay_up_cpu_pct", agents + ", relay up" + over, "% core",
        idle.at("idle_relay_up_pct").get<double>(), atMost(kIdleRelayUpPctMax));
    list.add("idle.relay_absent_cpu_pct", agents + ", their engine released," + over, "% core",
        idle.at("idle_relay_absent_pct").get<double>(), atMost(kIdleRelayAbsentPctMax));
    list.add("idle.served_after_bind_s", agents + " of a new engine served after its relay binds",
        "s", idle.at("served_after_relay_binds_s").get<double>(), atMost(kServedAfterBindSMax));
}

// Draws on two documents: the per-agent and flood figures come from the idle run, the before,
// after and growth figures from the memory run through the plugin.
void addMemory(FigureList& list, const BenchInputs& inputs)
{
    const json& idle = inputs.idle;
    const json& memory = inputs.pluginMemory;
    const auto& series = memory.at("rss_series_kib");
    // Growth is counted from the first sample of the series, not from the figure before the
    // messages, so that memory taken during warm-up is not mistaken for a leak. An empty series
    // gives 0 for both ends.
    const double warm = series.empty() ? 0 : series.front().get<double>();
    const double last = series.empty() ? 0 : series.back().get<double>();
    const std::string messages = std::to_string(memory.at("messages").get<long>());

    list.section(kMemorySection);
    list.add("memory.rss_engine_kib", "resident, engine without agents", "KiB",
        idle.at("rss_engine_kib").get<double>());
    list.add("memory.rss_per_agent_kib",
        "resident per idle agent at " + std::to_string(idle.at("agents").get<int>()) + " agents",
        "KiB", idle.at("rss_per_agent_kib").get<double>(), atMost(kRssPerAgentKibMax));
    list.add("memory.threads_per_agent", "threads per agent", "",
        idle.at("threads_per_agent").get<double>(), atMost(kThreadsPerAgentMax));
    list.add("memory.descriptors_per_agent", "file descriptors per agent", "",
        idle.at("descriptors_per_agent").get<double>(), atMost(kDescriptorsPerAgentMax));
    const json& flood = idle.at("flood_one_camera");
    list.add("memory.flood_peak_rss_kib",
        "resident at the most, " + std::to_string(flood.at("messages").get<int>())
            + " messages of 1 MiB flooding one camera",
        "KiB", flood.at("peak_rss_kib").get<double>(), atMost(kFloodPeakRssKibMax));
    list.add("memory.rss_before_kib", "resident before " + messages + " messages", "KiB",
        memory.at("rss_before_kib").get<double>());
    list.add("memory.rss_after_kib", "resident after " + messages + " messages", "KiB",
        memory.at("rss_after_kib").get<double>());
    // Samples of 50000 KiB first and 50600 KiB last give 600 KiB, within the limit of 1024. The
    // samples between them are not looked at, and a series that ends lower gives a negative
    // growth.
    list.add("memory.growth_after_warmup_kib", "growth after the first tenth (warm-up)", "KiB",
        last - warm, atMost(kRssGrowthKibMax));
}

void addStop(FigureList& list, const json& idle)
{
    const json& removal = idle.at("agent_removal_s");
    const json& parallel = idle.at("remove_remaining_in_parallel");
    list.section(kStopSection);
    // The mean and the maximum are taken from the document as written; only the number of samples
    // is counted here. The limit applies to the slowest removal, so a good mean cannot hide a slow
    // one.
    list.add("stop.agent_removal_mean_s",
        "agent removal, mean of " + std::to_string(removal.at("samples").size()), "s",
        removal.at("mean").get<double>());
    list.add("stop.agent_removal_max_s", "agent removal, slowest", "s",
        removal.at("max").get<double>(), atMost(kStopSMax));
    list.add("stop.remove_parallel_s",
        std::to_string(parallel.at("agents").get<int>()) + " agents removed in parallel", "s",
        parallel.at("seconds").get<double>(), atMost(kStopSMax));
    list.add("stop.engine_release_s", "engine release, agents connected", "s",
        idle.at("engine_release_s").get<double>(), atMost(kStopSMax));
    list.add("stop.engine_release_no_agents_s", "engine release, no agents", "s",
        idle.at("engine_release_with_no_agents_s").get<double>(), atMost(kStopSMax));
}

} // namespace

bool Figure::met() const
{
    // A figure without a target counts as met, which lets the renderers use !met() alone to decide
    // on notes. Counting the targets therefore has to test `target` first, as walkTable does.
    if (!target)
        return true;
    // The limit itself is still met. An operator other than "<=" is taken as ">=", and a NaN
    // misses either way. The comparison uses the unrounded value, so 1.3004 against 1.3 is missed
    // although the table shows 1.300 for both.
    return target->op == "<=" ? value <= target->limit : value >= target->limit;
}

// The figures of a section must stay next to each other, because walkTable compares only
// neighbours and would print a heading twice if a section were resumed later. The idle document
// feeds three of the calls.
std::vector<Figure> collectFigures(const BenchInputs& inputs)
{
    FigureList list;
    addTranslation(list, inputs);
    addDelivery(list, inputs);
    addCpu(list, inputs);
    addIdle(list, inputs.idle);
    addMemory(list, inputs);
    addStop(list, inputs.idle);
    return list.take();
}

namespace {

/** The target as the tables show it: "<= 1.300", or nothing. */
std::string targetText(const Figure& figure)
{
    return figure.target ? figure.target->op + " " + formatNumber(figure.target->limit) : "";
}

/**
 * Walks the figures in the order of the tables: `onSection` before the first figure of each
 * section, `onFigure` for each figure. Returns the line that counts the targets met.
 */
template<typename OnSection, typename OnFigure>
std::string walkTable(const std::vector<Figure>& figures, OnSection onSection, OnFigure onFigure)
{
    // Starts empty, so the first figure with a section title triggers its heading before its own
    // row.
    std::string section;
    int met = 0;
    int targets = 0;
    for (const auto& figure: figures)
    {
        if (figure.section != section)
        {
            section = figure.section;
            onSection(section);
        }
        onFigure(figure);
        if (figure.target)
        {
            ++targets;
            met += figure.met() ? 1 : 0;
        }
    }
    return "Targets met: " + std::to_string(met) + " of " + std::to_string(targets);
}

} // namespace

std::string formatTable(const std::vector<Figure>& figures)
{
    std::size_t labelWidth = 0;
    // The widest label sets the column. Width is counted in bytes, so labels need to stay plain
    // ASCII for the columns to line up.
    for (const auto& figure: figures)
        labelWidth = std::max(labelWidth, figure.label.size());

    std::string table;
    char line[512];
    // The heading is padded by two more than the labels because the rows below start with two
    // spaces.
    std::snprintf(line, sizeof(line), "%-*s  %10s  %-7s %-14s %s\n", int(labelWidth + 2), "Figure",
        "Value", "Unit", "Target", "Met");
    table += line;
    const std::string count = walkTable(figures,
        [&](const std::string& section) { table += section + "\n"; },
        [&](const Figure& figure)
        {
            const char* verdict = figure.target ? (figure.met() ? "yes" : "NO") : "";
            // Both lambdas capture by reference, and each row overwrites `line` before it is
            // appended to `table`.
            std::snprintf(line, sizeof(line), "  %-*s  %10s  %-7s %-14s %s\n", int(labelWidth),
                figure.label.c_str(), formatNumber(figure.value).c_str(), figure.unit.c_str(),
                targetText(figure).c_str(), verdict);
            table += line;
            if (!figure.met() && !figure.note.empty())
                table += "      note: " + figure.note + "\n";
        });
    return table + count + "\n";
}

json resultsDocument(const std::vector<Figure>& figures, const BenchInputs& inputs)
{
    // Created as arrays explicitly, so that an empty list is written as [] and not as null.
    json figureList = json::array();
    json targets = json::array();
    for (const auto& figure: figures)
    {
        figureList.push_back({{"name", figure.name}, {"label", figure.label},
            {"value", figure.value}, {"unit", figure.unit}});
        if (figure.target)
        {
            // Repeats the name and value from `figures`, so a reader of `targets` can check a run
            // without joining the two lists.
            json target = {{"name", figure.name}, {"value", figure.value},
                {"op", figure.target->op}, {"limit", figure.target->limit},
                {"met", figure.met()}};
            if (!figure.met() && !figure.note.empty())
                target["note"] = figure.note;
            targets.push_back(target);
        }
    }
    json translation = json::array();
    for (const auto& cost: inputs.translation)
    {
        translation.push_back({{"kind", cost.kind}, {"origin", cost.origin},
            {"bytes", cost.bytes}, {"handle_us", cost.handleUs}, {"parse_us", cost.parseUs}});
    }
    // A copy of the documents as an object with one member per document; the inputs stay
    // unchanged.
    json runs = inputs.documents;
    // Sets the condensed list of costs under "translation", replacing a document of that name if
    // the map holds one.
    runs["translation"] = translation;
    return {{"figures", figureList}, {"targets", targets}, {"runs", runs}};
}


std::string formatMarkdownTable(const std::vector<Figure>& figures)
{
    std::string table = "| Figure | Value | Unit | Target | Met |\n|---|--:|---|---|---|\n";
    // Notes are gathered apart and appended after the table, since a line of prose between two
    // rows would end a Markdown table.
    std::string notes;
    const std::string count = walkTable(figures,
        [&](const std::string& section) { table += "| **" + section + "** | | | | |\n"; },
        [&](const Figure& figure)
        {
            const char* verdict = figure.target ? (figure.met() ? "yes" : "**no**") : "";
            table += "| " + figure.label + " | " + formatNumber(figure.value) + " | " + figure.unit
                + " | " + targetText(figure) + " | " + verdict + " |\n";
            if (!figure.met() && !figure.note.empty())
                notes += "- " + figure.label + ": " + figure.note + "\n";
        });
    // The blank line ends the table, so that the count is rendered as a paragraph and not as
    // another row.
    table += "\n" + count + ".\n";
    if (!notes.empty())
        table += "\nWhat the run shows about the targets it missed:\n\n" + notes;
    return table;
}

} // namespace korvalith::bench
