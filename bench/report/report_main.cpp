// Gathers the figures of one bench run into the table of every figure with its target,
// results.json, the latency plots' data and script and, when asked, the performance page.

#include <fstream>
#include <iostream>

#include <CLI/CLI.hpp>

#include "bench_inputs.h"
#include "figures.h"
#include "latency_plot.h"
#include "performance_page.h"

// Parses the options, then works in one try block: read the inputs, derive the figures, write
// results.json, the plots and, if asked, the page, and print the table last. A failure along the
// way prints its reason and exits with 1, but files written before it stay on disk.
int main(int argc, char** argv)
{
    using namespace korvalith::bench;

    CLI::App app("Table, results.json and plot of one bench run");
    InputPaths inputs;
    std::string resultsPath;
    PlotFiles byRate;
    PlotFiles distribution;
    std::string plotScript;
    std::string page;
    std::string runNote;
    app.add_option("--translation", inputs.translation, "Google Benchmark JSON output")
        ->required()->check(CLI::ExistingFile);
    app.add_option("--selection", inputs.selection, "the translation set's selection.json")
        ->required()->check(CLI::ExistingFile);
    app.add_option("--delivery", inputs.delivery, "delivery through the plugin and the raw relay")
        ->required()->check(CLI::ExistingFile);
    app.add_option("--idle", inputs.idle, "idle agents")->required()->check(CLI::ExistingFile);
    app.add_option("--cpu", inputs.cpu, "the CPU runs, one file per topology, camera count, turn")
        ->required()->check(CLI::ExistingFile);
    app.add_option("--results", resultsPath, "results.json to write")->required();
    app.add_option("--plot-data", byRate.data, "gnuplot data of latency by rate")->required();
    app.add_option("--plot-png", byRate.png, "the PNG of latency by rate")->required();
    app.add_option("--distribution-data", distribution.data,
        "gnuplot data of the latency distribution")->required();
    app.add_option("--distribution-png", distribution.png,
        "the PNG of the latency distribution")->required();
    app.add_option("--plot-script", plotScript, "gnuplot script that draws both")->required();
    // Must exist already, unlike the other outputs, because the page is edited in place between
    // marker lines it has to hold.
    app.add_option("--page", page, "Markdown page whose marked part gets the run's table")
        ->check(CLI::ExistingFile);
    app.add_option("--run-note", runNote, "what the page says of the run: machine, load, version");
    // Returns from main itself on a parse error or a help request, so nothing below runs with
    // incomplete options.
    CLI11_PARSE(app, argc, argv);

    try
    {
        const BenchInputs read = readInputs(inputs);
        // Collected once and passed to results.json, the page and the printed table, so that all
        // three show the same figures.
        const auto figures = collectFigures(read);
        std::ofstream results(resultsPath);
        results << resultsDocument(figures, read).dump(2) << '\n';
        // Catches a failed open as well as a failed write, since output to a stream that did not
        // open leaves it in a failed state.
        if (!results)
            throw std::runtime_error("cannot write " + resultsPath);
        writeLatencyPlots(read, byRate, distribution, plotScript);
        if (!page.empty())
        {
            // The blank line after the note ends its paragraph, so that Markdown does not run the
            // table into it; without a note the table comes first.
            const std::string note = runNote.empty() ? "" : runNote + "\n\n";
            writeRunIntoPage(page, note + formatMarkdownTable(figures));
        }
        std::cout << formatTable(figures);
    }
    catch (const std::exception& e)
    {
        std::cerr << "bench report: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
