#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include <zmq.hpp>

#include <common/delivery_recorder.h>

#include "topology.h"

namespace korvalith::bench {

/**
 * The floor of the message path: the same sockets and threads as the plugin (a subscriber bound
 * for the appliances, a forwarding thread, a loopback publisher, one subscriber and thread per
 * camera, filtering by the camera's prefix, the bounds of protocol/relay_bounds.h), but no
 * parsing: a receiver reads the marker at its known place and records the time. It binds ports
 * the system picks, never the plugin's fixed loopback endpoint.
 *
 * With `ReceiverLink::tcp` each receiver has a context of its own and connects to the
 * publisher's TCP port: the shape that a peer outside the plugin would build. With
 * `ReceiverLink::inProcess` the receivers make their sockets in the relay's context and connect
 * to the publisher's in-process endpoint, as the plugin's agents do; the publisher still binds a
 * TCP port too, for no one.
 *
 * With `ReceiverWork::parse` each receiver parses the message with json::parse before it takes
 * the time: the floor of the plugin's latency as the agent's thread meets it, caches and all. It
 * then finds the marker in the parsed caption, so that it takes messages of any layout; one
 * without a marker (a meta message) counts as an unmarked arrival.
 */
class RawRelayTopology final: public Topology
{
public:
    enum class ReceiverWork { none, parse };
    enum class ReceiverLink { tcp, inProcess };

    /** `markerOffset`: where the marker sits in every message that the receivers do not parse. */
    RawRelayTopology(DeliveryRecorder& recorder, std::size_t markerOffset,
        ReceiverWork work = ReceiverWork::none, ReceiverLink link = ReceiverLink::tcp);
    ~RawRelayTopology() override;

    std::string ingestEndpoint() const override { return m_ingestEndpoint; }
    void setCameraCount(int count) override;

private:
    void forward();
    void receive(int camera);

    DeliveryRecorder& m_recorder;
    const std::size_t m_markerOffset;
    const ReceiverWork m_work;
    const ReceiverLink m_link;
    std::atomic<bool> m_stopRequested{false};

    zmq::context_t m_relayContext;
    zmq::socket_t m_ingest;
    zmq::socket_t m_loopback;
    std::string m_ingestEndpoint;
    std::string m_loopbackEndpoint; //< where the receivers connect

    std::thread m_forwarder;
    std::vector<std::thread> m_receivers;
};

} // namespace korvalith::bench
