/*
 * Sends stamped messages over a ZeroMQ PUB socket, either as a timed run or as probes. sendRun()
 * announces the run to the recorder and then works through a schedule fixed at its start, noting a
 * send time for each message. waitForCameras() repeats probes until the recorder has seen one from
 * every camera, and is meant to precede a run because a PUB socket drops what it sends to
 * subscribers that are not connected yet. Stamping changes the stored messages, so one publisher
 * serves one thread at a time.
 */
#include "paced_publisher.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "clock.h"

namespace korvalith::bench {

namespace {

using namespace std::chrono_literals;

constexpr auto kProbeInterval = 50ms;

// Closing the socket discards whatever is still queued instead of blocking, so a caller that needs
// the last messages delivered has to wait before destroying the publisher.
constexpr int kLingerMs = 0;
/** While the engine is away the idle run measures the agents' reconnects, not this socket's. */
constexpr int kReconnectIntervalMaxMs = 1000;

std::vector<std::vector<StampedMessage>> oneEach(std::vector<StampedMessage> messages)
{
    std::vector<std::vector<StampedMessage>> sequences;
    for (auto& message: messages)
        sequences.push_back({std::move(message)});
    return sequences;
}

} // namespace

PacedPublisher::PacedPublisher(const std::string& ingestEndpoint,
    std::vector<StampedMessage> messages)
    :
    PacedPublisher(ingestEndpoint, oneEach(std::move(messages)))
{
}

PacedPublisher::PacedPublisher(const std::string& ingestEndpoint,
    std::vector<std::vector<StampedMessage>> sequences)
    :
    m_socket(m_context, zmq::socket_type::pub),
    m_sequences(std::move(sequences))
{
    m_socket.set(zmq::sockopt::linger, kLingerMs);
    // Reconnect options affect later connects only, hence they are set before connect().
    m_socket.set(zmq::sockopt::reconnect_ivl_max, kReconnectIntervalMaxMs);
    m_socket.connect(ingestEndpoint);
}

void PacedPublisher::send(StampedMessage& message)
{
    const std::string& text = message.text();
    m_socket.send(zmq::const_buffer(text.data(), text.size()), zmq::send_flags::none);
}

void PacedPublisher::sendRun(
    int run, std::size_t count, double rate, int cameras, DeliveryRecorder& recorder)
{
    recorder.beginRun(run, count);
    const auto start = Clock::now();
    const auto dueTime =
        [&](std::size_t index)
        {
            // Due times count from the start of the run, not from the previous send, so delays do
            // not add up: at 1000 per second, message 250 is due 250 ms after the start however
            // late message 249 was.
            return start + std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(double(index) / rate));
        };
    for (std::size_t next = 0; next < count; )
    {
        std::this_thread::sleep_until(dueTime(next));
        // Whatever fell due while the sleep overran leaves at once.
        const auto now = Clock::now();
        // At least one message leaves per wake-up. At 1000 per second, waking 3.2 ms after the
        // start with next = 1 sends messages 1, 2 and 3; message 4 waits for the next sleep.
        do
        {
            auto& sequence = m_sequences[next % std::size_t(cameras)];
            // The camera changes with every message and its sequence advances once per round. With
            // 2 cameras and 3 messages each, next = 5 selects camera 1 and its message 2 (5 / 2 =
            // 2).
            StampedMessage& message = sequence[(next / std::size_t(cameras)) % sequence.size()];
            message.stamp({run, std::uint32_t(next)});
            // Recorded before the send, so the latency includes the send call and the time is in
            // place before the message can arrive.
            recorder.recordSend(std::uint32_t(next), nowNs());
            send(message);
            ++next;
        } while (next < count && dueTime(next) <= now);
    }
}

void PacedPublisher::sendProbes(int cameras, const DeliveryRecorder& recorder)
{
    for (int camera = 0; camera < cameras; ++camera)
    {
        if (recorder.probeSeen(camera))
            continue;
        StampedMessage& message = probe(camera);
        message.stamp({kProbeRun, std::uint32_t(camera)});
        send(message);
    }
}

StampedMessage& PacedPublisher::probe(int camera)
{
    // Messages without a caption cannot carry the camera index back, so the first marked one is
    // used.
    for (auto& message: m_sequences[std::size_t(camera)])
    {
        if (message.marked())
            return message;
    }
    throw std::logic_error("no marked message to probe camera " + std::to_string(camera));
}

bool waitForCameras(PacedPublisher& publisher, DeliveryRecorder& recorder, int cameras,
    double timeoutS)
{
    // Forgets answers from an earlier wait, which would say nothing about the paths now.
    recorder.clearProbes();
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(timeoutS));
    while (Clock::now() < deadline)
    {
        // Repeated each round because probes sent before a subscription is in place are lost;
        // cameras that have answered are skipped.
        publisher.sendProbes(cameras, recorder);
        std::this_thread::sleep_for(kProbeInterval);
        bool all = true;
        for (int camera = 0; camera < cameras && all; ++camera)
            all = recorder.probeSeen(camera);
        if (all)
            return true;
    }
    return false;
}

} // namespace korvalith::bench
