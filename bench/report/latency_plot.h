#pragma once

#include <string>

#include "bench_inputs.h"

namespace korvalith::bench {

/**
 * Writes the latency against offered rate of every delivery run, the plugin beside the raw relay
 * at each camera count, as gnuplot data, and the gnuplot script that draws it into `pngPath`.
 * Throws std::runtime_error when a file cannot be written.
 */
void writeLatencyPlot(const BenchInputs& inputs, const std::string& dataPath,
    const std::string& scriptPath, const std::string& pngPath);

} // namespace korvalith::bench
