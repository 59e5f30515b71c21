// Cost of the handling of one message by a device agent's subscription loop, beside the cost of
// the JSON parse alone of the same text: the parse is the floor that the handling builds on.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "bench_camera.h"
#include "sample_selection.h"

namespace {

using namespace korvalith::bench;

/**
 * What the loop does with one received frame, from the bytes on: the message handling of the
 * translation layer, with its parse, dispatch, translations and pushes.
 */
void handleFrame(std::string_view frame, BenchCamera& camera)
{
    camera.handle(frame);
}

void benchmarkHandling(benchmark::State& state, const std::string& text)
{
    BenchCamera camera;
    for (auto _: state)
        handleFrame(text, camera);
    state.counters["packets"] = benchmark::Counter(
        double(camera.eventPackets() + camera.objectPackets()), benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

void benchmarkParse(benchmark::State& state, const std::string& text)
{
    for (auto _: state)
    {
        auto value = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

void writeSelection(const std::vector<SelectedMessage>& messages, const std::string& folder)
{
    std::filesystem::create_directories(folder);
    nlohmann::json index = nlohmann::json::array();
    for (const auto& message: messages)
    {
        const std::string path = folder + "/" + message.kind + ".jsonl";
        std::ofstream(path) << message.text << '\n';
        index.push_back({{"kind", message.kind}, {"origin", message.origin},
            {"bytes", message.text.size()}, {"file", path}});
    }
    std::ofstream(folder + "/selection.json") << index.dump(2) << '\n';
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);

    CLI::App app("Handling cost of one message beside json::parse of it");
    std::vector<std::string> files;
    std::string selectionFolder;
    app.add_option("--messages", files, "message files (JSON lines), in order of preference")
        ->required()->check(CLI::ExistingFile);
    app.add_option("--selection-out", selectionFolder, "where the chosen messages are written");
    CLI11_PARSE(app, argc, argv);

    std::vector<SelectedMessage> messages;
    try
    {
        messages = selectMessages(files);
    }
    catch (const std::exception& e)
    {
        std::cerr << "bench: " << e.what() << std::endl;
        return 1;
    }
    for (const auto& message: messages)
    {
        std::cerr << "bench: " << message.kind << ": " << message.origin << ", "
            << message.text.size() << " bytes" << std::endl;
    }
    if (!selectionFolder.empty())
        writeSelection(messages, selectionFolder);

    for (const auto& message: messages)
    {
        benchmark::RegisterBenchmark(("handle/" + message.kind).c_str(), benchmarkHandling,
            message.text);
        benchmark::RegisterBenchmark(("parse/" + message.kind).c_str(), benchmarkParse,
            message.text);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
