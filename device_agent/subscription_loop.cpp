#include "subscription_loop.h"

#include <exception>
#include <string>
#include <thread>
#include <utility>

#include <zmq.hpp>

#include "loop_log_name.h"
#include "message_handling.h"

namespace nx::vms_server_plugins::analytics::sample {

namespace {

using namespace std::chrono_literals;

/** How often the restart pause looks at the stop flag. */
constexpr auto kStopCheckInterval = 50ms;

/** Nothing queued may hold up closing: the socket goes when the agent goes. */
constexpr int kLinger = 0;

/**
 * While the engine's endpoint is away, ZeroMQ doubles the wait between reconnects up to this: an
 * idle camera then costs one attempt a second instead of ten, and is served again within about
 * a second once the endpoint is back.
 */
constexpr int kReconnectIntervalMaxMs = 1000;

/** A failed ZeroMQ call, with the step of the set-up or the pass that made it. */
struct ZeromqFailure
{
    std::string_view step;
    zmq::error_t error;
};

template<typename Call>
auto zeromqStep(std::string_view step, Call&& call)
{
    try
    {
        return call();
    }
    catch (const zmq::error_t& e)
    {
        throw ZeromqFailure{step, e};
    }
}

} // namespace

SubscriptionLoop::SubscriptionLoop(
    std::string filter,
    const std::atomic<bool>& stopRequested,
    TranslationContext& context,
    RenewTrackBase renewTrackBase,
    SubscriptionOptions options)
    :
    m_filter(std::move(filter)),
    m_stopRequested(stopRequested),
    m_context(context),
    m_renewTrackBase(std::move(renewTrackBase)),
    m_options(std::move(options))
{
}

void SubscriptionLoop::run() noexcept
{
    logLine(" start!!");
    while (!m_stopRequested)
    {
        try
        {
            subscribeAndServe();
        }
        catch (const ZeromqFailure& failure)
        {
            logLine(failure.step, failure.error);
        }
        catch (const std::exception& e)
        {
            logLine(" exception: ", e.what());
        }
        // After a stop request this returns at once.
        waitBeforeRestart();
    }
    try
    {
        m_context.reportLeftOutExceptionLines(/*final*/ true);
    }
    catch (...)
    {
        // The count is lost with its line; the loop ends all the same.
    }
    logLine(" terminated!!");
}

void SubscriptionLoop::subscribeAndServe()
{
    // Declared in this order, the socket is closed before its context is terminated, also when a
    // failure leaves this function.
    zmq::context_t context = zeromqStep(" context error", [] { return zmq::context_t(); });
    zmq::socket_t socket = zeromqStep(" socket error",
        [&] { return zmq::socket_t(context, zmq::socket_type::sub); });
    zeromqStep(" socket option error",
        [&]
        {
            socket.set(zmq::sockopt::linger, kLinger);
            socket.set(zmq::sockopt::reconnect_ivl_max, kReconnectIntervalMaxMs);
        });

    // ZeroMQ connects in the background: the engine's endpoint need not be there yet.
    zeromqStep(" connect error", [&] { socket.connect(m_options.endpoint); });
    zeromqStep(" subscribe error", [&] { socket.set(zmq::sockopt::subscribe, m_filter); });

    while (!m_stopRequested)
        servePass(socket);
}

void SubscriptionLoop::servePass(zmq::socket_t& socket)
{
    m_context.reportLeftOutExceptionLines(/*final*/ false);

    zmq::message_t message;
    zmq::pollitem_t item{socket.handle(), 0, ZMQ_POLLIN, 0};
    zeromqStep(" poll error", [&] { zmq::poll(&item, 1, m_options.pollTimeout); });
    if ((item.revents & ZMQ_POLLIN) == 0)
    {
        countIdlePoll();
        return;
    }

    zeromqStep(" recv error", [&] { (void) socket.recv(message, zmq::recv_flags::none); });

    // Packets carry the time of the latest video frame: without one there is no time to give
    // them. Such a message is not the camera's activity either, so the idle count goes on.
    if (m_context.frameTimestampUs() == 0)
        return;

    handleMessage(message.to_string_view(), m_context);
    m_idlePollCount = 0;
}

void SubscriptionLoop::countIdlePoll()
{
    if (++m_idlePollCount < kIdlePollsBeforeNewTrackBase)
        return;
    m_renewTrackBase();
    m_idlePollCount = 0;
}

void SubscriptionLoop::waitBeforeRestart() const
{
    const auto until = std::chrono::steady_clock::now() + kSubscriptionRestartDelay;
    while (!m_stopRequested && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(kStopCheckInterval);
}

void SubscriptionLoop::logLine(std::string_view label, std::string_view value) noexcept
{
    try
    {
        std::string line(kLoopLogName);
        line += label;
        line += value;
        m_context.printLine(line);
    }
    catch (...)
    {
        // A line that cannot be built is lost; the camera's messages go on.
    }
}

void SubscriptionLoop::logLine(std::string_view label, const zmq::error_t& error) noexcept
{
    try
    {
        logLine(label, std::string(": ") + error.what() + " (" + std::to_string(error.num()) + ")");
    }
    catch (...)
    {
    }
}

} // namespace nx::vms_server_plugins::analytics::sample
