/*
 * Writes two data files and one gnuplot script that draws them: p50 latency against offered rate,
 * and the latency percentiles at the fixed rate. Each plot function writes its own data file and
 * returns script text, which writeLatencyPlots joins and saves last. Data and script are tied
 * together by position only: the script addresses blocks by index, so the order in which blocks
 * are written must match the order in which curves are listed. Both plots run in one gnuplot
 * session, so settings of the first carry over into the second unless they are reset.
 */
#include "latency_plot.h"

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace korvalith::bench {

namespace {

// One colour per camera count; the plugin drawn solid, beside the two floors of its targets in
// the same colour: the TCP raw relay dashed, the in-process relay whose receivers parse dotted.
const char* const kColours[] = {"#1b9e77", "#d95f02", "#7570b3", "#e7298a", "#66a61e"};

/** One point per offered rate, ascending; of repeated trials at one rate the last counts. */
std::map<double, RatePoint> byRate(const DeliveryFigures& run)
{
    std::map<double, RatePoint> points;
    // The latency run goes in first, so a trial at exactly the same rate replaces it. The map
    // sorts by rate, which keeps the line from doubling back when the search tried, say, 1000,
    // 2000 and then 1500.
    points[run.latency.rate] = run.latency;
    for (const auto& trial: run.trials)
        points[trial.rate] = trial;
    return points;
}

// Writes one gnuplot data set. The two blank lines at the end separate it from the next and
// advance the `index` that the script uses; a single one would only break the line within the same
// set.
void writeBlock(std::ostream& out, const std::string& title, const DeliveryFigures& run)
{
    out << "# " << title << ": rate_msgs_per_s p50_us p99_us kept_up\n";
    for (const auto& [rate, point]: byRate(run))
        out << rate << ' ' << point.p50Us << ' ' << point.p99Us << ' ' << point.keptUp << '\n';
    out << "\n\n";
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path);
    file << text;
    // An open that failed leaves the stream in a failed state, so this one test after the write
    // covers that case too.
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

std::string cameraText(int cameras)
{
    return std::to_string(cameras) + (cameras == 1 ? " camera" : " cameras");
}

/** The lines that every plot of the script starts with. */
std::string plotHeader(const PlotFiles& files, const std::string& title, const std::string& xlabel,
    const std::string& ylabel)
{
    // Sets `data` anew for each plot, so the plot commands can use the same variable name for
    // different files. The values sit in single-quoted gnuplot strings, so a path or title must
    // not contain a single quote.
    return "set output '" + files.png + "'\ndata = '" + files.data + "'\nset title '" + title
        + "'\nset xlabel '" + xlabel + "'\nset ylabel '" + ylabel + "'\nset grid\nset key top left\n";
}

/** The p50 against offered rate; returns the script's lines that draw it. */
std::string rateScript(const BenchInputs& inputs, const PlotFiles& files)
{
    std::ostringstream data;
    std::ostringstream plots;
    int index = 0;
    for (std::size_t i = 0; i < inputs.plugin.size(); ++i)
    {
        const DeliveryFigures& plugin = inputs.plugin[i];
        const std::string cameras = cameraText(plugin.cameras);
        // The colours repeat after the fifth camera count: for i = 5 the index is 5 % 5 = 0, the
        // first colour again.
        const char* colour = kColours[i % std::size(kColours)];
        writeBlock(data, "plugin, " + cameras, plugin);
        writeBlock(data, "TCP raw relay, " + cameras, atCameras(inputs.rawRelay, plugin.cameras));
        writeBlock(data, "in-process relay with parse, " + cameras,
            atCameras(inputs.inProcessRelayParse, plugin.cameras));
        // One plot command draws all curves: the first camera count opens it, and later ones
        // continue it with a comma and a line continuation. Columns 1:2 are the rate and the p50;
        // the p99 and kept_up columns are in the file but not drawn.
        plots << (index == 0 ? "plot " : ", \\\n     ")
            << "data index " << index << " using 1:2 with linespoints lw 2 pt 7 lc rgb '" << colour
            << "' title 'plugin, " << cameras << "', \\\n     "
            << "data index " << index + 1 << " using 1:2 with linespoints lw 2 dt 2 pt 6 lc rgb '"
            << colour << "' title 'TCP raw relay, " << cameras << "', \\\n     "
            << "data index " << index + 2 << " using 1:2 with linespoints lw 1 dt 3 pt 1 lc rgb '"
            << colour << "' title 'in-process relay with parse, " << cameras << "'";
        // Three blocks were written for this camera count, so the second count uses indices 3, 4
        // and 5.
        index += 3;
    }
    writeFile(files.data, data.str());

    return plotHeader(files,
               "p50 latency against offered rate: plugin beside the raw ZeroMQ relays",
               "offered rate (messages/s, all cameras together)",
               "p50 latency, publisher to handler (us)")
        + "set logscale xy\nset autoscale xfix\n" + plots.str() + "\n";
}

/** The percentiles at the latency rate; returns the script's lines that draw them. */
std::string distributionScript(const BenchInputs& inputs, const PlotFiles& files)
{
    // One line per camera count and path, the percentiles along x.
    std::ostringstream data;
    std::ostringstream plots;
    const auto block =
        [&data](const std::string& title, const RatePoint& point)
        {
            // The percentile's name is the first column, for use as a tic label. The last row has
            // no newline of its own, so three are needed to leave the two blank lines that end the
            // set.
            data << "# " << title << ": percentile latency_us\n"
                << "p50 " << point.p50Us << "\np90 " << point.p90Us << "\np99 " << point.p99Us
                << "\np99.9 " << point.p999Us << "\n\n\n";
        };
    int index = 0;
    double rate = 0;
    for (std::size_t i = 0; i < inputs.plugin.size(); ++i)
    {
        const DeliveryFigures& plugin = inputs.plugin[i];
        const std::string cameras = cameraText(plugin.cameras);
        const char* colour = kColours[i % std::size(kColours)];
        // The title has room for one rate and shows that of the last camera count, so the plot
        // relies on the counts sharing the same latency rate.
        rate = plugin.latencyRate;
        block("plugin, " + cameras, plugin.latency);
        block("TCP raw relay, " + cameras, atCameras(inputs.rawRelay, plugin.cameras).latency);
        block("in-process relay with parse, " + cameras,
            atCameras(inputs.inProcessRelayParse, plugin.cameras).latency);
        // Column 0 is gnuplot's row number, which places the four percentiles at x = 0 to 3. The
        // first curve of each count also labels the tics through xtic(1).
        plots << (index == 0 ? "plot " : ", \\\n     ")
            << "data index " << index << " using 0:2:xtic(1) with linespoints lw 2 pt 7 lc rgb '"
            << colour << "' title 'plugin, " << cameras << "', \\\n     "
            << "data index " << index + 1 << " using 0:2 with linespoints lw 2 dt 2 pt 6 lc rgb '"
            << colour << "' title 'TCP raw relay, " << cameras << "', \\\n     "
            << "data index " << index + 2 << " using 0:2 with linespoints lw 1 dt 3 pt 1 lc rgb '"
            << colour << "' title 'in-process relay with parse, " << cameras << "'";
        index += 3;
    }
    writeFile(files.data, data.str());

    return plotHeader(files, "latency distribution at " + std::to_string(long(rate))
               + " messages/s: plugin beside the raw ZeroMQ relays",
               "percentile", "latency, publisher to handler (us)")
        + "unset logscale\nset logscale y\nset xrange [-0.2:3.2]\nset key outside right top\n"
        + plots.str() + "\n";
}

} // namespace

void writeLatencyPlots(const BenchInputs& inputs, const PlotFiles& byRate,
    const PlotFiles& distribution, const std::string& scriptPath)
{
    std::ostringstream script;
    // The terminal is set once for both plots, and noenhanced makes gnuplot print characters such
    // as underscores literally. The two PlotFiles need different paths, or the second data file
    // would overwrite the first before the script is run.
    script << "# Drawn by korvalith_bench_report from the delivery runs of one bench run.\n"
        << "set terminal pngcairo size 1100,700 noenhanced\n"
        << rateScript(inputs, byRate)
        << distributionScript(inputs, distribution);
    writeFile(scriptPath, script.str());
}

} // namespace korvalith::bench
