#include "tap_command.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <CLI/CLI.hpp>
#include <zmq.hpp>

#include <tools/korvalith/appliance/endpoints.h>
#include <tools/korvalith/common/camera_id.h>
#include <tools/korvalith/common/command_report.h>
#include <tools/korvalith/common/english_counts.h>
#include <tools/korvalith/common/exit_status.h>
#include <tools/korvalith/common/message_line.h>
#include <tools/korvalith/common/option_checks.h>
#include <tools/korvalith/common/stop_signal.h>

namespace korvalith::tool {

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

/** How soon a signal or the end of --duration is noticed while no message comes. */
constexpr auto kPollInterval = std::chrono::milliseconds(200);

struct TapOptions
{
    std::string from = kLoopbackEndpoint;
    std::string camera;
    std::size_t count = 0; //< 0: no limit
    double durationS = 0; //< 0: no limit
};

const CommandReport report("tap");

bool standardOutputIsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(STDOUT_FILENO) == 1;
#endif
}

/** Prints every frame of one message as a line of its own. */
void printMessage(zmq::socket_t& socket, ControlBytes controlBytes)
{
    zmq::message_t frame;
    do
    {
        if (!socket.recv(frame, zmq::recv_flags::dontwait))
            return;
        std::cout << messageLine(frame.to_string_view(), controlBytes) << std::flush;
    } while (frame.more());
}

/** True when input is waiting; false after `timeout` or an interrupting signal. */
bool pollInput(zmq::socket_t& socket, std::chrono::milliseconds timeout)
{
    zmq::pollitem_t item{socket.handle(), 0, ZMQ_POLLIN, 0};
    try
    {
        return zmq::poll(&item, 1, timeout) > 0;
    }
    catch (const zmq::error_t& e)
    {
        // A signal during the wait is no error: returning false takes the caller back to its loop
        // condition, where the stop request is seen. Other errors are passed on.
        if (e.num() == EINTR)
            return false;
        throw;
    }
}

// An optional end time. Without one, passed() stays false and every wait is the full poll
// interval.
class Deadline
{
public:
    explicit Deadline(double seconds)
    {
        if (seconds > 0)
            m_end = Clock::now() + std::chrono::duration_cast<Clock::duration>(Seconds(seconds));
    }

    bool passed() const { return m_end && Clock::now() >= *m_end; }

    std::chrono::milliseconds nextWait() const
    {
        if (!m_end)
            return kPollInterval;
        // Rounded up so that a rest of 0.4 ms waits 1 ms; rounding down would give 0 and make the
        // loop spin until the end.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*m_end - Clock::now());
        // With --duration 0.5 the waits on a silent socket are about 200, 200 and 100 ms. The
        // lower bound matters when the end passes between the loop's check and this call, as
        // ZeroMQ takes a negative timeout as waiting forever.
        return std::clamp(left, std::chrono::milliseconds(0), std::chrono::milliseconds(kPollInterval));
    }

private:
    std::optional<Clock::time_point> m_end;
};

std::size_t printUntilStopped(zmq::socket_t& socket, const TapOptions& options)
{
    const StopSignal stopSignal;
    const Deadline deadline(options.durationS);
    // What comes from the network must not steer the operator's terminal.
    const auto controlBytes = standardOutputIsTerminal() ? ControlBytes::Escaped : ControlBytes::AsTheyCame;
    std::size_t received = 0;
    while (!stopSignal.requested() && !deadline.passed() && (options.count == 0 || received < options.count))
    {
        if (pollInput(socket, deadline.nextWait()))
        {
            printMessage(socket, controlBytes);
            ++received;
        }
    }
    return received;
}

int runTap(const TapOptions& options)
{
    zmq::context_t context;
    zmq::socket_t socket(context, zmq::socket_type::sub);
    socket.set(zmq::sockopt::linger, 0);
    const auto prefix = options.camera.empty() ? std::string() : cameraSubscriptionPrefix(options.camera);
    socket.set(zmq::sockopt::subscribe, prefix);
    try
    {
        socket.connect(options.from);
    }
    catch (const zmq::error_t& e)
    {
        report("cannot connect to '" + options.from + "': " + e.what());
        return kExitUsage;
    }

    const auto received = printUntilStopped(socket, options);
    if (options.count > 0 && received < options.count)
    {
        report("received " + std::to_string(received) + " of " + counted(options.count, "message"));
        return kExitFailure;
    }
    return kExitSuccess;
}

} // namespace

void addTapCommand(CLI::App& app)
{
    const auto options = std::make_shared<TapOptions>();
    auto* command = app.add_subcommand("tap",
        "Print the messages that the engine republishes for its device agents, one per line.");
    command->footer(
        "Each message (each frame of a multi-part one) is printed on exactly one line: a line feed in\n"
        "it is shown as \\n, a carriage return as \\r, a backslash as \\\\. On a terminal the bytes that\n"
        "would steer it are shown as \\xHH: the C0 controls but the tab (ESC, BEL, backspace...), DEL, and\n"
        "the C1 controls in UTF-8 (\\xc2\\x80 to \\xc2\\x9f); to a pipe or a file every other byte goes as it came.\n"
        "Runs until --count messages have arrived, --duration has passed, or SIGINT/SIGTERM.\n"
        "Exit status: 0; 1 if --count was given and fewer messages arrived; 2 bad arguments.\n");
    command->add_option("--from", options->from, "Loopback endpoint to connect to")
        ->type_name("ENDPOINT")
        ->capture_default_str();
    command->add_option("--camera", options->camera,
                "Only this camera's messages (id with or without braces), filtered as a device agent does")
        ->type_name("ID")
        ->check(cameraIdCheck());
    command->add_option("--count", options->count, "Stop after this many messages")->check(positiveNumberCheck());
    command->add_option("--duration", options->durationS, "Stop after this many seconds")
        ->check(positiveNumberCheck());
    command->callback([options] { finishCommand(runTap(*options)); });
}

} // namespace korvalith::tool
