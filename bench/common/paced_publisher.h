#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <zmq.hpp>

#include "bench_message.h"
#include "delivery_recorder.h"

namespace korvalith::bench {

/**
 * The appliance side of a delivery run: a publisher connected to an ingest endpoint that sends
 * the cameras' messages round-robin at an offered rate. Each message leaves at its due time; the
 * sender sleeps until then instead of spinning on a core that the measured side needs, so at high
 * rates, where a sleep overruns the gap between two messages, those that fell due leave together.
 */
class PacedPublisher
{
public:
    /** One message per camera, sent to it every time. */
    PacedPublisher(const std::string& ingestEndpoint, std::vector<StampedMessage> messages);

    /**
     * A sequence of messages per camera, sent to it in turn, round and round; a camera's probe is
     * the first marked message of its sequence, which must have one.
     */
    PacedPublisher(const std::string& ingestEndpoint,
        std::vector<std::vector<StampedMessage>> sequences);

    /**
     * Sends `count` messages at `rate` per second to the first `cameras` cameras, round-robin,
     * timing each.
     */
    void sendRun(int run, std::size_t count, double rate, int cameras, DeliveryRecorder& recorder);

    /** One probe to each of the first `cameras` cameras whose probe has not arrived yet. */
    void sendProbes(int cameras, const DeliveryRecorder& recorder);

private:
    void send(StampedMessage& message);

    StampedMessage& probe(int camera);

    zmq::context_t m_context;
    zmq::socket_t m_socket;
    std::vector<std::vector<StampedMessage>> m_sequences; //< by camera
};

/**
 * Probes the first `cameras` cameras until each has answered; false if some have not within the
 * timeout. A probe is an ordinary message, so an answer means the whole path of the camera is up.
 */
bool waitForCameras(PacedPublisher& publisher, DeliveryRecorder& recorder, int cameras,
    double timeoutS);

} // namespace korvalith::bench
