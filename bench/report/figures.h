#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_inputs.h"

namespace korvalith::bench {

/** The bound that a figure must keep: "<=" or ">=" a limit. */
struct Target
{
    std::string op;
    double limit = 0;
};

/** One figure of the run, as it appears in the table and in results.json. */
struct Figure
{
    std::string section;
    std::string name; //< the key in results.json
    std::string label; //< the text in the table
    std::string unit;
    double value = 0;
    std::optional<Target> target;
    /** What the run shows about a missed target; printed under the figure when it is missed. */
    std::string note;

    bool met() const;
};

/** Every figure of the run, in the order of the table, each with its target where it has one. */
std::vector<Figure> collectFigures(const BenchInputs& inputs);

/** The table of every figure with its target, as printed at the end of the run. */
std::string formatTable(const std::vector<Figure>& figures);

/**
 * The same table in Markdown, for a page of the documentation: a row per figure, a bold row per
 * section, the notes on missed targets and the count of targets met below it.
 */
std::string formatMarkdownTable(const std::vector<Figure>& figures);

/** results.json: every figure, the `targets` list, and the documents of the run as read. */
nlohmann::json resultsDocument(const std::vector<Figure>& figures, const BenchInputs& inputs);

} // namespace korvalith::bench
