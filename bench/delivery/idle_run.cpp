#include <algorithm>
#include <chrono>
#include <iostream>
#include <numeric>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>
#include <zmq.hpp>

#include <common/bench_message.h>
#include <common/clock.h>
#include <common/delivery_recorder.h>
#include <common/paced_publisher.h>

#include <tools/korvalith/appliance/appliance_messages.h>
#include <tests/support/process_probes/process_usage.h>
#include <tests/support/process_probes/tcp_ports.h>

#include "delivery_runs.h"
#include "plugin_topology.h"

namespace korvalith::bench {

using test::descriptorCount;
using test::loopbackPortListening;
using test::peakResidentBytes;
using test::processorTime;
using test::residentBytes;
using test::threadCount;

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr double kRelayBindTimeoutS = 15;
constexpr double kCameraWaitS = 30;
constexpr auto kSettleTime = 2s;
/** Lets the agents see their connections drop before the reconnecting is measured. */
constexpr auto kRelayGoneTime = 1s;
constexpr auto kBindPoll = 5ms;

/** The largest message that the ingest port accepts, and how many of them the flood sends. */
constexpr std::size_t kFloodMessageBytes = 1024 * 1024;
constexpr int kFloodMessages = 1500;
constexpr auto kFloodTimeLimit = 30s;

void sleepFor(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

/** CPU time of the process over the window, in % of one core. */
double cpuPercentOver(double seconds)
{
    const double start = processorTime().total();
    sleepFor(seconds);
    return (processorTime().total() - start) / seconds * 100.0;
}

/** Waits for the relay's ingest binding; returns when it was seen. */
Clock::time_point waitForRelay(int servicePort)
{
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(kRelayBindTimeoutS));
    while (!loopbackPortListening(servicePort))
    {
        if (Clock::now() > deadline)
            throw std::runtime_error("the engine's relay did not bind its ingest port");
        std::this_thread::sleep_for(kBindPoll);
    }
    return Clock::now();
}

/**
 * The largest messages, all for the first camera, as fast as the relay takes them, from a
 * publisher that holds only a few itself. Returns how many it sent, and in how many seconds.
 */
json floodOneCamera(const std::string& ingestEndpoint)
{
    zmq::context_t context(1);
    zmq::socket_t socket(context, zmq::socket_type::xpub);
    socket.set(zmq::sockopt::linger, 0);
    socket.set(zmq::sockopt::sndhwm, 4);
    socket.set(zmq::sockopt::xpub_nodrop, 1);
    socket.connect(ingestEndpoint);
    zmq::message_t subscription;
    if (!socket.recv(subscription, zmq::recv_flags::none))
        throw std::runtime_error("the relay did not subscribe to the flood");

    const std::string message = tool::paddedMetaMessage(cameraId(0), kFloodMessageBytes);
    const auto start = Clock::now();
    int sent = 0;
    while (sent < kFloodMessages && Clock::now() - start < kFloodTimeLimit)
    {
        if (socket.send(zmq::buffer(message), zmq::send_flags::dontwait))
            ++sent;
        else
            std::this_thread::sleep_for(100us);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return {{"messages", sent}, {"message_bytes", kFloodMessageBytes}, {"seconds", seconds}};
}

} // namespace

void runIdle(const IdleOptions& options)
{
    const std::string sample = readMessage(options.messagePath);
    std::vector<StampedMessage> messages;
    for (int camera = 0; camera < options.agents; ++camera)
        messages.emplace_back(sample, cameraId(camera));
    DeliveryRecorder recorder(1, options.agents);

    requireLoopbackEndpointFree(120);
    PluginTopology topology(options.libraryPath, recorder);
    PacedPublisher publisher(topology.ingestEndpoint(), std::move(messages));
    waitForRelay(topology.servicePort());

    json result = {{"agents", options.agents}, {"seconds", options.seconds}};

    // What the process costs without agents: the host, the publisher, the engine's idle relay.
    const double baselinePercent = cpuPercentOver(options.baselineSeconds);
    const std::int64_t rssEngine = residentBytes() / 1024;
    result["baseline_cpu_pct"] = baselinePercent;
    result["rss_engine_kib"] = rssEngine;

    const int threadsEngine = threadCount();
    const int descriptorsEngine = descriptorCount();

    topology.setCameraCount(options.agents);
    if (!waitForCameras(publisher, recorder, options.agents, kCameraWaitS))
        throw std::runtime_error("the agents did not connect");
    std::this_thread::sleep_for(kSettleTime);
    const std::int64_t rssAgents = residentBytes() / 1024;
    result["rss_agents_kib"] = rssAgents;
    result["rss_per_agent_kib"] = double(rssAgents - rssEngine) / options.agents;
    // What an agent adds to the process: its thread, its socket, and whatever its connection
    // takes on the relay's side.
    result["threads_per_agent"] = double(threadCount() - threadsEngine) / options.agents;
    result["descriptors_per_agent"] = double(descriptorCount() - descriptorsEngine) / options.agents;

    result["idle_relay_up_pct"] = cpuPercentOver(options.seconds) - baselinePercent;

    result["engine_release_s"] = topology.releaseEngine();
    std::this_thread::sleep_for(kRelayGoneTime);
    result["idle_relay_absent_pct"] = cpuPercentOver(options.seconds) - baselinePercent;

    // A new engine, its agents obtained at once, as a server starting up obtains them: how long
    // after its relay binds the ingest port every agent is served. The agents of the released
    // engine go first: they belong to it and are served by no other.
    topology.removeAllAgents();
    topology.createEngine();
    topology.setCameraCount(options.agents);
    const auto bound = waitForRelay(topology.servicePort());
    if (!waitForCameras(publisher, recorder, options.agents, kCameraWaitS))
        throw std::runtime_error("the agents of the new engine were not served");
    result["served_after_relay_binds_s"] =
        std::chrono::duration<double>(Clock::now() - bound).count();

    // The peak is taken once a probe has come through behind the flood: the queues have drained.
    json flood = floodOneCamera(topology.ingestEndpoint());
    if (!waitForCameras(publisher, recorder, 1, kCameraWaitS))
        throw std::runtime_error("the flooded agent did not come through");
    flood["peak_rss_kib"] = peakResidentBytes() / 1024;
    result["flood_one_camera"] = flood;

    std::vector<double> removals;
    for (int i = 0; i < options.removalSamples && topology.cameraCount() > 0; ++i)
        removals.push_back(topology.removeAgent());
    result["agent_removal_s"] = {
        {"samples", removals},
        {"mean", removals.empty() ? 0.0
            : std::accumulate(removals.begin(), removals.end(), 0.0) / double(removals.size())},
        {"max", removals.empty() ? 0.0 : *std::max_element(removals.begin(), removals.end())},
    };
    const int remaining = topology.cameraCount();
    result["remove_remaining_in_parallel"] = {
        {"agents", remaining}, {"seconds", topology.removeAllAgents()}};
    result["engine_release_with_no_agents_s"] = topology.releaseEngine();

    std::cerr << "bench: idle agents: relay up " << result["idle_relay_up_pct"].get<double>()
        << " %, engine released " << result["idle_relay_absent_pct"].get<double>() << " %, "
        << result["rss_per_agent_kib"].get<double>() << " KiB per agent" << std::endl;
    writeJsonFile(options.outPath, result.dump(2));
}

} // namespace korvalith::bench
