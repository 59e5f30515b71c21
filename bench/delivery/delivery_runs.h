#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include <common/rate_search.h>

namespace korvalith::bench {

struct ThroughputOptions
{
    std::string libraryPath;
    std::string messagePath; //< one appliance message, as sent to every camera
    std::vector<int> cameraCounts{1, 16, 64};
    double latencyRate = 2000;
    double latencySeconds = 5; //< 10,000 messages at the latency rate: enough for a p99.9
    std::size_t memoryMessages = 0; //< through the plugin, at the largest camera count
    bool latencyOnly = false; //< no rate search: the latency runs alone, to look into the tail
    RateSearchOptions search;
    std::string outPath;
};

struct IdleOptions
{
    std::string libraryPath;
    std::string messagePath;
    int agents = 64;
    double seconds = 10;
    double baselineSeconds = 5;
    int removalSamples = 8;
    std::string outPath;
};

/**
 * The path that a CPU run measures: the plugin, or a raw relay whose receivers parse, over TCP or
 * in process.
 */
enum class CpuTopology { plugin, rawRelayParse, inProcessRelayParse };

/** The CPU runs' paths by the names that the command line and the documents give them. */
inline const std::map<std::string, CpuTopology> kCpuTopologies{
    {"plugin", CpuTopology::plugin},
    {"raw_relay_parse", CpuTopology::rawRelayParse},
    {"inproc_relay_parse", CpuTopology::inProcessRelayParse},
};

struct CpuOptions
{
    CpuTopology topology = CpuTopology::plugin;
    std::string libraryPath;
    std::vector<std::string> messagePaths; //< JSON Lines files of appliance messages
    int cameras = 64;
    double ratePerCamera = 25;
    double seconds = 11;
    std::string outPath;
};

/** The appliance side of a CPU run, in a process of its own. */
struct PublishOptions
{
    std::string endpoint;
    std::vector<std::string> messagePaths;
    int cameras = 64;
    double rate = 1600; //< over all cameras
    std::size_t count = 0;
    int run = 1;
};

/**
 * Loss-free rate and latency at each camera count through the plugin and through the raw relay,
 * side by side in one process, their trials taking turns; then the plugin's memory run.
 */
void runThroughput(const ThroughputOptions& options);

/**
 * CPU time of this whole process per delivered message while one topology, the only one in the
 * process, carries the cameras' messages; the publisher is a child process, so its CPU is not
 * counted.
 */
void runCpu(const CpuOptions& options);

/** Sends the messages of a CPU run once the subscriber has had time to connect. */
void runPublish(const PublishOptions& options);

/** CPU of idle agents with the relay up and absent, resident memory per agent, stop times. */
void runIdle(const IdleOptions& options);

/** The first line of the file; throws std::runtime_error when there is none. */
std::string readMessage(const std::string& path);

/** Waits until no engine holds the loopback endpoint; throws std::runtime_error if one stays. */
void requireLoopbackEndpointFree(double timeoutS);

/** Writes the JSON text to the file; throws std::runtime_error when it cannot. */
void writeJsonFile(const std::string& path, const std::string& text);

} // namespace korvalith::bench
