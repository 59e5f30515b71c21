// The delivery benchmarks, one run per invocation, each writing its figures as JSON:
//   throughput: loss-free rate and latency through the plugin beside the raw relay of the same shape;
//   idle: CPU, memory and stop times of idle device agents;
//   cpu: CPU of the whole process per delivered message, one topology per process;
//   publish: the appliance side of a cpu run, started by it.

#include <iostream>
#include <stdexcept>

#include <CLI/CLI.hpp>

#include "delivery_runs.h"

// Binds the options of four subcommands straight to fields of their option structs, so an option
// left out keeps the default that its struct declares. Parsing fills the struct of the chosen
// subcommand, and the dispatch below hands it to the matching run function. A run reports failure
// by throwing, which ends here as one line on stderr and exit code 1.
int main(int argc, char** argv)
{
    using namespace korvalith::bench;

    CLI::App app("Delivery benchmarks of the plugin library");
    // Exactly one subcommand must be given; the dispatch relies on this when its last branch takes
    // publish without testing for it.
    app.require_subcommand(1);

    ThroughputOptions throughput;
    auto* throughputCommand = app.add_subcommand("throughput",
        "loss-free rate and latency at several camera counts");
    throughputCommand->add_option("--library", throughput.libraryPath, "the plugin library")
        ->required()->check(CLI::ExistingFile);
    throughputCommand->add_option("--message", throughput.messagePath,
        "file whose first line is the message to send")->required()->check(CLI::ExistingFile);
    // One comma-separated value fills the list: "1,16" gives two counts, which replace the default
    // three.
    throughputCommand->add_option("--cameras", throughput.cameraCounts, "camera counts")
        ->delimiter(',');
    throughputCommand->add_option("--trial-seconds", throughput.search.trialSeconds);
    throughputCommand->add_option("--memory-messages", throughput.memoryMessages,
        "messages of the plugin's memory run");
    throughputCommand->add_option("--latency-seconds", throughput.latencySeconds);
    throughputCommand->add_option("--latency-rate", throughput.latencyRate);
    throughputCommand->add_flag("--latency-only", throughput.latencyOnly,
        "the latency runs alone, without the rate search");
    throughputCommand->add_option("--out", throughput.outPath)->required();

    IdleOptions idle;
    auto* idleCommand = app.add_subcommand("idle", "idle agents: CPU, memory, stop times");
    idleCommand->add_option("--library", idle.libraryPath)->required()->check(CLI::ExistingFile);
    idleCommand->add_option("--message", idle.messagePath)->required()->check(CLI::ExistingFile);
    idleCommand->add_option("--agents", idle.agents);
    idleCommand->add_option("--seconds", idle.seconds);
    idleCommand->add_option("--out", idle.outPath)->required();

    CpuOptions cpu;
    auto* cpuCommand = app.add_subcommand("cpu", "CPU per delivered message of one topology");
    // The transformer turns a name into its enum value during parsing, so raw_relay_parse is
    // stored as CpuTopology::rawRelayParse and an unknown name is refused before a run starts.
    cpuCommand->add_option("--topology", cpu.topology)->required()
        ->transform(CLI::CheckedTransformer(kCpuTopologies));
    // Not marked required, because the relay topologies run without it; the plugin's need for it
    // is checked after parsing, once the topology is known.
    cpuCommand->add_option("--library", cpu.libraryPath)->check(CLI::ExistingFile);
    cpuCommand->add_option("--cameras", cpu.cameras);
    cpuCommand->add_option("--rate-per-camera", cpu.ratePerCamera);
    cpuCommand->add_option("--seconds", cpu.seconds);
    cpuCommand->add_option("--out", cpu.outPath)->required();
    cpuCommand->add_option("messages", cpu.messagePaths, "JSON Lines files of appliance messages")
        ->required()->check(CLI::ExistingFile);

    PublishOptions publish;
    auto* publishCommand = app.add_subcommand("publish", "the appliance side of a cpu run");
    publishCommand->add_option("--endpoint", publish.endpoint)->required();
    publishCommand->add_option("--cameras", publish.cameras);
    // A total over all cameras, unlike the cpu command's rate: the defaults agree, as 64 cameras
    // at 25 messages each make 1600.
    publishCommand->add_option("--rate", publish.rate);
    publishCommand->add_option("--count", publish.count)->required();
    publishCommand->add_option("--run", publish.run);
    publishCommand->add_option("messages", publish.messagePaths)->required()
        ->check(CLI::ExistingFile);

    // On a parse error or a help request this macro prints the text and returns from main with
    // CLI11's exit code, so nothing below runs.
    CLI11_PARSE(app, argc, argv);

    try
    {
        // The parsed() test matters because plugin is the default topology: without it, every
        // other subcommand would fail here for its empty cpu.libraryPath.
        if (cpu.topology == CpuTopology::plugin && cpuCommand->parsed() && cpu.libraryPath.empty())
            throw std::invalid_argument("the plugin's CPU run needs --library");
        if (throughputCommand->parsed())
            runThroughput(throughput);
        else if (idleCommand->parsed())
            runIdle(idle);
        else if (cpuCommand->parsed())
            runCpu(cpu);
        else
            runPublish(publish);
    }
    catch (const std::exception& e)
    {
        std::cerr << "bench: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
