#pragma once

#include <string>

#include "bench_inputs.h"

namespace korvalith::bench {

/** A gnuplot data file and the PNG drawn from it. */
struct PlotFiles
{
    std::string data;
    std::string png;
};

/**
 * Writes the gnuplot data of two plots and the one gnuplot script that draws both: the p50
 * latency against offered rate of every delivery run (`byRate`), and the distribution (p50, p90,
 * p99, p99.9) at the latency rate (`distribution`), the plugin beside the raw relay at each camera
 * count. Throws std::runtime_error when a file cannot be written.
 */
void writeLatencyPlots(const BenchInputs& inputs, const PlotFiles& byRate,
    const PlotFiles& distribution, const std::string& scriptPath);

} // namespace korvalith::bench
