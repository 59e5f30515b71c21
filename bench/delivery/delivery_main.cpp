// The delivery benchmarks, one run per invocation, each writing its figures as JSON:
//   throughput: loss-free rate and latency through the plugin beside the raw relay of the same shape;
//   idle: CPU, memory and stop times of idle device agents.

#include <iostream>

#include <CLI/CLI.hpp>

#include "delivery_runs.h"

int main(int argc, char** argv)
{
    using namespace korvalith::bench;

    CLI::App app("Delivery benchmarks of the plugin library");
    app.require_subcommand(1);

    ThroughputOptions throughput;
    auto* throughputCommand = app.add_subcommand("throughput",
        "loss-free rate and latency at several camera counts");
    throughputCommand->add_option("--library", throughput.libraryPath, "the plugin library")
        ->required()->check(CLI::ExistingFile);
    throughputCommand->add_option("--message", throughput.messagePath,
        "file whose first line is the message to send")->required()->check(CLI::ExistingFile);
    throughputCommand->add_option("--cameras", throughput.cameraCounts, "camera counts")
        ->delimiter(',');
    throughputCommand->add_option("--trial-seconds", throughput.search.trialSeconds);
    throughputCommand->add_option("--memory-messages", throughput.memoryMessages,
        "messages of the plugin's memory run");
    throughputCommand->add_option("--out", throughput.outPath)->required();

    IdleOptions idle;
    auto* idleCommand = app.add_subcommand("idle", "idle agents: CPU, memory, stop times");
    idleCommand->add_option("--library", idle.libraryPath)->required()->check(CLI::ExistingFile);
    idleCommand->add_option("--message", idle.messagePath)->required()->check(CLI::ExistingFile);
    idleCommand->add_option("--agents", idle.agents);
    idleCommand->add_option("--seconds", idle.seconds);
    idleCommand->add_option("--out", idle.outPath)->required();

    CLI11_PARSE(app, argc, argv);

    try
    {
        if (throughputCommand->parsed())
            runThroughput(throughput);
        else
            runIdle(idle);
    }
    catch (const std::exception& e)
    {
        std::cerr << "bench: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
