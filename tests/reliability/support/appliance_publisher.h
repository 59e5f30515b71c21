#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include <zmq.hpp>

namespace korvalith::reliability {

/**
 * One appliance: a ZeroMQ publisher that connects to an engine's ingest port, like the real ones.
 * It sees the relay's subscription arrive (an XPUB socket), so a caller can wait for it instead of
 * losing the first messages to a slow join.
 */
class AppliancePublisher
{
public:
    /** Connects to the port; at most this many messages wait in the publisher itself. */
    explicit AppliancePublisher(int ingestPort, int sendHighWaterMark = 1000);

    /** True once the relay has subscribed; false if it has not within the timeout. */
    bool waitForSubscriber(std::chrono::milliseconds timeout);

    /** Hands one single-frame message to the socket; false if the high-water mark was reached. */
    bool send(std::string_view message);

private:
    zmq::context_t m_context;
    zmq::socket_t m_socket;
    bool m_subscribed = false;
};

/** The id that the server gives a camera: "{" + a UUID of 36 characters + "}". */
std::string deviceIdOfCamera(int camera);

/** The same id as the appliance writes it in src_uuid: without the braces. */
std::string srcUuidOfCamera(int camera);

} // namespace korvalith::reliability
