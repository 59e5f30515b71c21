#include "send_command.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>
#include <zmq.hpp>

#include <tools/korvalith/appliance/appliance_publisher.h>
#include <tools/korvalith/appliance/curve_keys.h>
#include <tools/korvalith/appliance/endpoints.h>
#include <tools/korvalith/common/camera_id.h>
#include <tools/korvalith/common/command_report.h>
#include <tools/korvalith/common/english_counts.h>
#include <tools/korvalith/common/exit_status.h>
#include <tools/korvalith/common/json_lines.h>
#include <tools/korvalith/common/option_checks.h>

namespace korvalith::tool {

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr auto kProgressInterval = std::chrono::seconds(1);
constexpr std::string_view kRateSuffix = "/s";

struct SendOptions
{
    std::string to = defaultIngestEndpoint();
    double rate = 0; //< messages per second; 0: as fast as the receiver takes them
    int loop = 1;
    std::string camera;
    double waitTimeoutS = 10;
    std::vector<std::string> files;
    std::string curveServerKey; //< empty: plain
    std::string curveSecretKey; //< empty: a new pair for this run
};

/** The variable that may hold the secret key in place of the command line, which others can read. */
constexpr const char* kSecretKeyVariable = "KORVALITH_CURVE_SECRET_KEY";

const CommandReport report("send");

/**
 * Reads every file before anything is connected, so that a bad file costs no half-sent run.
 * Throws std::runtime_error for a file that cannot be read.
 */
std::vector<JsonLine> loadMessages(const SendOptions& options)
{
    // Without --camera this stays empty and the texts are left as read. Otherwise the braces come
    // off once here, so every message gets the bare id.
    const auto cameraId = options.camera.empty()
        ? std::optional<std::string>()
        : std::optional<std::string>(cameraIdWithoutBraces(options.camera));
    std::vector<JsonLine> messages;
    for (const auto& file: options.files)
    {
        for (auto& line: readJsonLinesFile(file))
        {
            // The test also does the work: rewriteSourceId() changes line.text in place and
            // returns false when it finds no id to replace, which leads to the report. The message
            // is kept either way.
            if (cameraId && !rewriteSourceId(line.text, *cameraId))
            {
                report(line.location() + ": does not start with " + std::string(kSourceIdPrefix)
                    + "<id>\"; sent unchanged");
            }
            messages.push_back(std::move(line));
        }
    }
    return messages;
}

/**
 * Spreads the messages evenly at the requested rate, measured from the first one, so that
 * a late wake-up is caught up instead of adding up.
 */
class Pacer
{
public:
    // Holds the seconds between messages, so 50 per second gives 0.02. A rate of 0 gives an
    // interval of 0, which turns waiting off and avoids a division by zero.
    explicit Pacer(double messagesPerSecond):
        m_interval(messagesPerSecond > 0 ? 1.0 / messagesPerSecond : 0.0)
    {
    }

    void waitForTurn(std::size_t index) const
    {
        // Each turn is computed from the start, not from the previous message. At 50 per second
        // message 100 is due at 2.00 s and message 101 at 2.02 s, even if 100 went out late; a
        // turn already past returns at once.
        if (m_interval.count() > 0)
            std::this_thread::sleep_until(m_start + std::chrono::duration_cast<Clock::duration>(m_interval * index));
    }

private:
    Seconds m_interval;
    // The schedule starts when the object is built, so build it right before sending; time spent
    // between would make the first messages leave in a burst.
    Clock::time_point m_start = Clock::now();
};

class Progress
{
public:
    explicit Progress(std::size_t total): m_total(total) {}

    void messageSent()
    {
        ++m_sent;
        const auto now = Clock::now();
        if (now - m_lastReport >= kProgressInterval)
        {
            m_lastReport = now;
            report(std::to_string(m_sent) + " of " + counted(m_total, "message") + " sent");
        }
    }

    std::size_t sent() const { return m_sent; }
    Seconds elapsed() const { return Clock::now() - m_start; }

private:
    std::size_t m_total;
    std::size_t m_sent = 0;
    Clock::time_point m_start = Clock::now();
    // Must stay declared after m_start, as members are initialised in declaration order.
    Clock::time_point m_lastReport = m_start;
};

std::string summary(const Progress& progress, const SendOptions& options)
{
    std::ostringstream text;
    text << "sent " << counted(progress.sent(), "message") << " from " << counted(options.files.size(), "file");
    if (options.loop > 1)
        text << " " << options.loop << " times";
    text << " in " << secondsText(progress.elapsed().count());
    return text.str();
}

void sendAll(AppliancePublisher& publisher, const std::vector<JsonLine>& messages, const SendOptions& options)
{
    // Covers all passes: 3 messages with --loop 2 give a total of 6, and the index runs from 0 to
    // 5 without starting over, which keeps the pace even between passes.
    Progress progress(messages.size() * static_cast<std::size_t>(options.loop));
    const Pacer pacer(options.rate);
    for (int pass = 0; pass < options.loop; ++pass)
    {
        for (const auto& message: messages)
        {
            // sent() is still the number of earlier messages here, so the first one has index 0
            // and does not wait.
            pacer.waitForTurn(progress.sent());
            publisher.send(message.text);
            progress.messageSent();
        }
    }
    report(summary(progress, options));
}

int runSend(const SendOptions& options)
{
    std::vector<JsonLine> messages;
    try
    {
        messages = loadMessages(options);
    }
    catch (const std::exception& e)
    {
        report(e.what());
        return kExitUsage;
    }

    PublisherOptions publisherOptions;
    if (!options.curveServerKey.empty())
        publisherOptions.curve = CurveClientKeys{options.curveServerKey, options.curveSecretKey};
    std::optional<AppliancePublisher> publisher;
    try
    {
        publisher.emplace(options.to, publisherOptions);
    }
    catch (const zmq::error_t& e)
    {
        report("cannot connect to '" + options.to + "': " + e.what());
        return kExitUsage;
    }

    if (!messages.empty() && !publisher->waitForSubscriber(Seconds(options.waitTimeoutS)))
    {
        std::ostringstream text;
        text << "nobody subscribed at " << options.to << " within " << secondsText(options.waitTimeoutS)
             << " (is the engine running and listening on that port?); nothing sent";
        report(text.str());
        return kExitFailure;
    }
    sendAll(*publisher, messages, options);
    return kExitSuccess;
}

/** Never repeats the text: it may be a secret key. */
CLI::Validator curveKeyCheck()
{
    return CLI::Validator(
        [](std::string& text) -> std::string
        {
            if (isUsableCurveKey(text))
                return {};
            return "must be a CURVE key, 40 characters of Z85 as `korvalith keys` prints them";
        },
        "");
}

/** Takes "N" or "N/s". */
std::string stripRateSuffix(std::string text)
{
    // "50/s" becomes "50". The text must be longer than the suffix, so a bare "/s" stays as it is
    // and is left to the number check.
    if (text.size() > kRateSuffix.size()
        && text.compare(text.size() - kRateSuffix.size(), kRateSuffix.size(), kRateSuffix) == 0)
    {
        text.resize(text.size() - kRateSuffix.size());
    }
    return text;
}

} // namespace

void addSendCommand(CLI::App& app)
{
    const auto options = std::make_shared<SendOptions>();
    auto* command = app.add_subcommand("send",
        "Publish appliance messages from JSON Lines files to an ingest endpoint, as an appliance does.");
    command->footer(
        "Each non-blank line of a FILE that does not start with # is sent as one message, byte for byte.\n"
        "The first message leaves only once the receiver has connected and subscribed.\n"
        "With --camera, a message that does not start with {\"src_uuid\":\"<id>\" is reported on stderr\n"
        "(file:line) and sent unchanged, as it would reach no camera anyway.\n"
        "With --curve-server-key the messages go encrypted over CURVE, to an engine that has the matching\n"
        "secret key; without --curve-secret-key (or " + std::string(kSecretKeyVariable) + ") a new key pair is made for the run.\n"
        "An engine that refuses the key never subscribes: send then ends as when nobody subscribed.\n"
        "Exit status: 0 all sent; 1 nobody subscribed within --wait-timeout; 2 bad arguments or unreadable file.\n");
    command->add_option("--to", options->to, "Ingest endpoint to connect to")
        ->type_name("ENDPOINT")
        ->capture_default_str();
    command->add_option("--rate", options->rate, "Messages per second, as N or N/s; default: as fast as taken")
        ->type_name("N/s")
        ->transform(CLI::Validator(
            [](std::string& text)
            {
                text = stripRateSuffix(text);
                return std::string();
            },
            ""))
        ->check(positiveNumberCheck());
    command->add_option("--loop", options->loop, "Send the files this many times")
        ->check(positiveNumberCheck())
        ->capture_default_str();
    command->add_option("--camera", options->camera,
                "Rewrite every message's src_uuid to this camera id (with or without braces)")
        ->type_name("ID")
        ->check(cameraIdCheck());
    command->add_option("--wait-timeout", options->waitTimeoutS,
                "Seconds to wait for the receiver to subscribe before giving up")
        ->check(positiveNumberCheck())
        ->capture_default_str();
    const auto serverKey = command->add_option("--curve-server-key", options->curveServerKey,
                "Send over CURVE to the engine with this public key (the one its log names)")
        ->type_name("KEY")
        ->check(curveKeyCheck());
    command->add_option("--curve-secret-key", options->curveSecretKey,
                "This appliance's own secret key, for an engine that lists its public key; "
                "safer in the environment than on a command line that others can read")
        ->type_name("KEY")
        ->envname(kSecretKeyVariable)
        ->needs(serverKey)
        ->check(curveKeyCheck());
    command->add_option("FILE", options->files, "JSON Lines files, one message per line")->required();
    command->callback([options] { finishCommand(runSend(*options)); });
}

} // namespace korvalith::tool
