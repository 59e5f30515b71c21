/*
 * Measures the CPU time and context switches that this process spends per delivered message while
 * a child process does the sending. runCpu brings up one topology, starts the child, then polls
 * the DeliveryRecorder that was handed to the topology. It samples the process's running totals
 * after the first arrival and at the end, and reports the differences. The child gets its
 * endpoint, rate, count and run number on the command line; runPublish is the sending half.
 */
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <common/clock.h>
#include <common/delivery_recorder.h>
#include <common/paced_publisher.h>

#include <tools/korvalith/common/executable_path.h>
#include <tests/support/process_probes/process_usage.h>

#include "delivery_runs.h"
#include "message_set.h"
#include "plugin_topology.h"
#include "raw_relay_topology.h"

// POSIX leaves this declaration to the program; handing it to posix_spawn gives the child this
// process's environment.
extern char** environ;

namespace korvalith::bench {

using test::ContextSwitches;
using test::loadAverage;
using test::processContextSwitches;
using test::processorTime;
using test::threadCount;

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Must differ from kProbeRun (0), or the recorder would take the run's messages for probes.
constexpr int kRun = 1;
constexpr double kCameraWaitS = 30;
/** Before the run, so that the connections and the probes' work are behind. */
constexpr auto kSettle = 1s;
/** The publisher's subscriber connects in this time; messages sent before would be lost. */
constexpr auto kPublisherConnect = 1s;
/** Sent messages leave the publisher's queue in this time before it closes. */
constexpr auto kPublisherFlush = 1s;
// Has to cover the child's start, its reading of the messages and its kPublisherConnect sleep,
// since the wait begins right after the spawn.
constexpr auto kFirstArrivalTimeout = 10s;
/** How long the count of arrivals may stand still after the publisher ended. */
constexpr auto kDrainTimeout = 1s;
// Finer than kDrainPoll so that the window opens close to the first arrival. Inside the window
// each wake-up of the polling thread adds to the CPU time and switches being measured, hence the
// coarser step there.
constexpr auto kArrivalPoll = 1ms;
constexpr auto kDrainPoll = 10ms;

// Searches the map backwards, by value, so the report uses the same names as the command line.
std::string topologyName(CpuTopology topology)
{
    for (const auto& [name, value]: kCpuTopologies)
    {
        if (value == topology)
            return name;
    }
    throw std::logic_error("a CPU topology without a name");
}

// Every topology other than the plugin is a raw relay with parsing receivers; the two relay
// variants differ only in the receivers' link.
std::unique_ptr<Topology> makeTopology(const CpuOptions& options, DeliveryRecorder& recorder)
{
    if (options.topology == CpuTopology::plugin)
        return std::make_unique<PluginTopology>(options.libraryPath, recorder);
    // The marker offset serves only receivers that do not parse.
    return std::make_unique<RawRelayTopology>(recorder, 0, RawRelayTopology::ReceiverWork::parse,
        options.topology == CpuTopology::inProcessRelayParse
            ? RawRelayTopology::ReceiverLink::inProcess : RawRelayTopology::ReceiverLink::tcp);
}

// A path rather than a bare name is needed, because posix_spawn does not search PATH.
std::string thisProgram()
{
    const auto path = korvalith::tool::executablePath();
    if (path.empty())
        throw std::runtime_error("cannot find this program");
    return path.string();
}

/** The publisher as a child process running this program's `publish` command. */
class PublisherProcess
{
public:
    // The count is passed along rather than worked out again by the child: std::to_string keeps
    // six decimals of the rate, so a recomputed count could differ from the one the parent waits
    // for.
    explicit PublisherProcess(const PublishOptions& options)
    {
        std::vector<std::string> arguments{thisProgram(), "publish",
            "--endpoint", options.endpoint, "--cameras", std::to_string(options.cameras),
            "--rate", std::to_string(options.rate), "--count", std::to_string(options.count),
            "--run", std::to_string(options.run)};
        arguments.insert(arguments.end(), options.messagePaths.begin(),
            options.messagePaths.end());
        // Holds pointers into the strings of `arguments`, which must not change from here until
        // the spawn; the list ends with a null pointer.
        std::vector<char*> argv;
        for (auto& argument: arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const int error = ::posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ);
        if (error != 0)
            throw std::runtime_error("cannot start the publisher: " + std::to_string(error));
    }
    // A copy would kill and reap the same child a second time.
    PublisherProcess(const PublisherProcess&) = delete;
    PublisherProcess& operator=(const PublisherProcess&) = delete;
    // Matters when runCpu throws midway: the child is stopped and reaped instead of sending on.
    // After a normal end m_pid is 0 and nothing happens.
    ~PublisherProcess()
    {
        if (m_pid > 0)
        {
            ::kill(m_pid, SIGKILL);
            (void) wait();
        }
    }

    /** Whether it has ended; reaps it when it has. */
    bool ended()
    {
        if (m_pid <= 0)
            return true;
        int status = 0;
        rusage usage{};
        // With WNOHANG, wait4 returns 0 while the child still runs, so only its own pid means that
        // it has ended.
        if (::wait4(m_pid, &status, WNOHANG, &usage) != m_pid)
            return false;
        finish(status, usage);
        return true;
    }

    /** Waits for its end; true if it exited with 0. */
    bool wait()
    {
        if (m_pid > 0)
        {
            int status = 0;
            rusage usage{};
            if (::wait4(m_pid, &status, 0, &usage) == m_pid)
                finish(status, usage);
        }
        // Also answers for a child that ended() has already reaped, from the stored result.
        return m_succeeded;
    }

    // Stays 0 until ended() or wait() has reaped the child.
    double cpuSeconds() const { return m_cpuS; }

private:
    void finish(int status, const rusage& usage)
    {
        // Once reaped, the pid may be given to another process, so it is forgotten here and never
        // waited for or killed again.
        m_pid = 0;
        m_succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        m_cpuS = double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6
            + double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
    }

    pid_t m_pid = 0;
    bool m_succeeded = false;
    double m_cpuS = 0;
};

// Running totals at one moment; only the difference between two samples says something about the
// window.
struct Sample
{
    double cpuS = 0;
    ContextSwitches switches;
    Clock::time_point time;
    std::size_t delivered = 0;
};

Sample sample(const DeliveryRecorder& recorder)
{
    return {processorTime().total(), processContextSwitches(), Clock::now(), recorder.delivered()};
}

/** Probes every camera from this process, then closes the probing publisher and its context. */
void bringUpCameras(Topology& topology, DeliveryRecorder& recorder,
    const std::vector<std::string>& messages, int cameras)
{
    topology.setCameraCount(cameras);
    // Local, so its sockets and threads are gone before the measurement starts.
    PacedPublisher probes(topology.ingestEndpoint(), cameraSequences(messages, cameras));
    if (!waitForCameras(probes, recorder, cameras, kCameraWaitS))
        throw std::runtime_error("cameras unreachable");
}

} // namespace

void runCpu(const CpuOptions& options)
{
    const auto messages = readDeliveredMessages(options.messagePaths);
    const double rate = options.ratePerCamera * options.cameras;
    // With the default options, 25 x 64 = 1600 messages per second over 11 s gives 17,600.
    const auto count = std::size_t(std::llround(rate * options.seconds));
    if (options.topology == CpuTopology::plugin)
        requireLoopbackEndpointFree(120);

    // Declared before the topology so that it is destroyed after it.
    DeliveryRecorder recorder(count, options.cameras);
    const auto topology = makeTopology(options, recorder);
    bringUpCameras(*topology, recorder, messages, options.cameras);
    std::this_thread::sleep_for(kSettle);

    // Must come before the child starts: the recorder counts marked arrivals of the current run
    // only.
    recorder.beginRun(kRun, count);
    PublisherProcess publisher({topology->ingestEndpoint(), options.messagePaths, options.cameras,
        rate, count, kRun});

    const auto firstDeadline = Clock::now() + kFirstArrivalTimeout;
    while (recorder.delivered() == 0)
    {
        // A child that ends early stops the wait at the next poll instead of after the full
        // timeout.
        if (Clock::now() > firstDeadline || publisher.ended())
            throw std::runtime_error("no message arrived");
        std::this_thread::sleep_for(kArrivalPoll);
    }
    const Sample first = sample(recorder);
    const int threads = threadCount();

    // The window ends at the last arrival: at once when all have come, else once the count has
    // stood still for the drain timeout after the publisher ended (losses).
    Sample last = first;
    auto lastChange = Clock::now();
    while (true)
    {
        const std::size_t delivered = recorder.delivered();
        if (delivered >= count)
        {
            last = sample(recorder);
            break;
        }
        if (delivered != last.delivered)
        {
            // Keeps just the time and count of this change; CPU and switches are filled in when
            // the loop ends.
            last = {0, {}, Clock::now(), delivered};
            lastChange = last.time;
        }
        if (publisher.ended() && Clock::now() - lastChange > kDrainTimeout)
        {
            // The CPU of the idle wait after the last arrival counts: a slight overstatement.
            last.cpuS = processorTime().total();
            last.switches = processContextSwitches();
            break;
        }
        std::this_thread::sleep_for(kDrainPoll);
    }
    // When every message has arrived, the child may still be in its flush sleep, so this can block
    // briefly. It also makes cpuSeconds() valid for the report.
    if (!publisher.wait())
        throw std::runtime_error("the publisher failed");

    const double cpuS = last.cpuS - first.cpuS;
    const double windowS = std::chrono::duration<double>(last.time - first.time).count();
    // Arrivals up to the first sample are left out, as their CPU time is. If 3 had arrived by then
    // and 17,600 at the end, the divisor is 17,597, while the report's "delivered" stays 17,600.
    const std::size_t delivered = last.delivered - first.delivered;
    const auto perMessage =
        [delivered](double value) { return delivered > 0 ? value / double(delivered) : 0.0; };
    const json result = {
        {"topology", topologyName(options.topology)},
        {"cameras", options.cameras},
        {"rate_per_camera", options.ratePerCamera},
        {"rate", rate},
        {"messages_in_set", messages.size()},
        {"sent", count},
        {"delivered", last.delivered},
        {"window_s", windowS},
        {"cpu_s", cpuS},
        {"cpu_us_per_message", perMessage(cpuS * 1e6)},
        {"voluntary_switches_per_message",
            perMessage(double(last.switches.voluntary - first.switches.voluntary))},
        {"involuntary_switches_per_message",
            perMessage(double(last.switches.involuntary - first.switches.involuntary))},
        {"cpu_pct_of_core", windowS > 0 ? 100 * cpuS / windowS : 0.0},
        {"threads", threads},
        {"publisher_cpu_s", publisher.cpuSeconds()},
        {"load_average", loadAverage()},
    };
    std::cerr << "bench: " << topologyName(options.topology) << ", " << options.cameras
              << " cameras: " << result["cpu_us_per_message"].get<double>() << " us CPU per message, "
              << threads << " threads, " << last.delivered << " of " << count << " delivered\n";
    writeJsonFile(options.outPath, result.dump(2));
}

void runPublish(const PublishOptions& options)
{
    const auto messages = readDeliveredMessages(options.messagePaths);
    PacedPublisher publisher(options.endpoint, cameraSequences(messages, options.cameras));
    // sendRun needs a recorder for its send times; this one stays in the child and is dropped, as
    // the parent counts arrivals in its own.
    DeliveryRecorder sendTimes(options.count, options.cameras);
    std::this_thread::sleep_for(kPublisherConnect);
    publisher.sendRun(options.run, options.count, options.rate, options.cameras, sendTimes);
    std::this_thread::sleep_for(kPublisherFlush);
}

} // namespace korvalith::bench
