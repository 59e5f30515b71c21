/*
 * Reads appliance messages as JSON Lines and runs them through the plugin's translation in this
 * process, as the agent of each message's camera would. addCheckCommand() binds the options, its
 * callback starts runCheck(), readInput() gathers the messages, and one Checker takes them in
 * input order. The Checker keeps a context per camera for the whole run, so a later message meets
 * the tracks that earlier ones left. Packets go to standard output, losses, notes and log lines to
 * standard error, and the count of losses decides the exit status.
 */
#include "check_command.h"

#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include <translation/message_handling.h>

#include <tools/korvalith/common/camera_id.h>
#include <tools/korvalith/common/command_report.h>
#include <tools/korvalith/common/english_counts.h>
#include <tools/korvalith/common/exit_status.h>
#include <tools/korvalith/common/json_lines.h>
#include <tools/korvalith/common/log_losses.h>
#include <tools/korvalith/common/option_checks.h>
#include <tools/korvalith/common/packet_json.h>
#include <tools/korvalith/common/sample_folder.h>
#include <tools/korvalith/common/setting_argument.h>

#include "check_context.h"

namespace korvalith::tool {

namespace {

constexpr std::int64_t kDefaultFrameUs = 1'000'000;
constexpr const char* kStdinName = "-";
constexpr const char* kStdinSource = "<stdin>";

struct CheckOptions
{
    std::vector<std::string> files;
    bool samples = false; //< the samples beside the tool, before the files
    std::vector<std::string> settings;
    std::int64_t frameUs = kDefaultFrameUs;
};

// A message refused for its start counts as one loss; in a translated message each log line that
// tells of a loss counts, so one message can add several.
struct Totals
{
    std::size_t messages = 0;
    std::size_t packets = 0;
    std::size_t losses = 0;
};

const CommandReport report("check");

void reportAt(const JsonLine& message, const std::string& text)
{
    std::cerr << (message.location() + ": " + text + "\n") << std::flush;
}

/**
 * The camera id of a message as the subscription filter sees it: the bytes between the fixed
 * start and the next quote. Nothing when the start differs, as then no device agent receives it.
 */
std::optional<std::string> cameraIdOf(std::string_view text)
{
    // substr() cuts at the end of a shorter text instead of throwing, so a message shorter than
    // the prefix simply compares unequal.
    if (text.substr(0, kSourceIdPrefix.size()) != kSourceIdPrefix)
        return std::nullopt;
    const auto end = text.find('"', kSourceIdPrefix.size());
    if (end == std::string_view::npos)
        return std::nullopt;
    // With the id abc1 after the prefix, end is the prefix length plus 4, and the four characters
    // between are copied out.
    return std::string(text.substr(kSourceIdPrefix.size(), end - kSourceIdPrefix.size()));
}

class Checker
{
public:
    // The settings are parsed once and the one result serves all cameras; with none given,
    // deviceSettingsOf() yields the initial values.
    explicit Checker(const CheckOptions& options):
        m_settings(deviceSettingsOf(parseSettings(options.settings))), m_frameUs(options.frameUs)
    {
    }

    void check(const JsonLine& message)
    {
        // Counted before anything can return, so refused messages are in the total too.
        ++m_totals.messages;
        const auto cameraId = cameraIdOf(message.text);
        if (!cameraId)
        {
            ++m_totals.losses;
            reportAt(message, "lost the whole message: it does not begin with " + std::string(kSourceIdPrefix)
                + "<camera id>\", so no device agent receives it");
            return;
        }
        CheckContext& context = contextOf(*cameraId);
        const auto output = nx::vms_server_plugins::analytics::sample::handleMessage(
            message.text, context.readings(), context.tracks());
        for (const auto& packet: output.packets)
            print(context.deviceId(), *packet);
        std::cout << std::flush; //< the packets of a message show before what it lost
        // Not a loss (the plugin says nothing either), but rarely what the sender meant.
        if (output.lines.empty() && output.packets.empty())
            reportAt(message, "note: no packet; nothing in the message asks for one");
        for (const auto& logged: output.lines)
        {
            const std::string line = context.printPrefix() + logged.text;
            // Looked up one line at a time, so that a loss found belongs to this line and front()
            // describes it; a line without a loss is shown but not counted.
            const auto losses = lossesInLog({line});
            if (losses.empty())
            {
                reportAt(message, "log: " + line);
                continue;
            }
            ++m_totals.losses;
            reportAt(message, "lost the " + losses.front().lost() + ": " + line);
        }
    }

    const Totals& totals() const { return m_totals; }

private:
    /** One device agent per camera, as the server would have: each keeps its own track cache. */
    CheckContext& contextOf(const std::string& cameraId)
    {
        auto held = m_contexts.find(cameraId);
        if (held == m_contexts.end())
        {
            // Made at the camera's first message and kept until the end of the run. The id gets
            // its braces here: abc becomes {abc}.
            auto context = std::make_unique<CheckContext>("{" + cameraId + "}", m_settings, m_frameUs);
            held = m_contexts.emplace(cameraId, std::move(context)).first;
        }
        return *held->second;
    }

    void print(const std::string& deviceId, const nx::sdk::analytics::IMetadataPacket& packet)
    {
        ++m_totals.packets;
        // With replace, bytes that are not valid UTF-8 come out as the replacement character; the
        // default handler would throw on them.
        const auto line = packetToJson(deviceId, &packet)
            .dump(-1, ' ', /*ensure_ascii*/ false, nlohmann::json::error_handler_t::replace);
        std::cout << line << '\n';
    }

    const DeviceSettings m_settings;
    const std::int64_t m_frameUs;
    std::map<std::string, std::unique_ptr<CheckContext>> m_contexts;
    Totals m_totals;
};

std::vector<JsonLine> readInput(const CheckOptions& options)
{
    std::vector<std::string> files = options.files;
    if (options.samples)
    {
        auto samples = sampleFiles(defaultSampleFolder());
        files.insert(files.begin(), samples.begin(), samples.end());
    }
    // Tested after the samples were added: once they are in the list, standard input is read only
    // where a file name of - asks for it.
    if (files.empty())
        return readJsonLines(std::cin, kStdinSource);
    std::vector<JsonLine> messages;
    for (const auto& file: files)
    {
        auto lines = file == kStdinName ? readJsonLines(std::cin, kStdinSource) : readJsonLinesFile(file);
        messages.insert(messages.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    }
    return messages;
}

int runCheck(const CheckOptions& options)
{
    std::vector<JsonLine> messages;
    try
    {
        // Everything is read before the first message is checked, so an input that throws here
        // ends the run with the usage status and no packet printed.
        messages = readInput(options);
    }
    catch (const std::exception& e)
    {
        report(e.what());
        return kExitUsage;
    }

    Checker checker(options);
    for (const auto& message: messages)
        checker.check(message);

    const Totals& totals = checker.totals();
    report(counted(totals.messages, "message") + ", " + counted(totals.packets, "packet") + ", "
        + std::to_string(totals.losses) + " lost");
    // Notes and plain log lines leave the status alone; a single loss is enough for failure.
    return totals.losses == 0 ? kExitSuccess : kExitFailure;
}

} // namespace

void addCheckCommand(CLI::App& app)
{
    // Shared because the options must outlive this function: CLI11 writes the parsed values into
    // them later, and the callback's copy of the pointer keeps them alive until then.
    const auto options = std::make_shared<CheckOptions>();
    auto* command = app.add_subcommand("check",
        "Translate appliance messages as a device agent would, without sockets, and name every lost packet.");
    command->footer(
        "Reads JSON Lines (one message per line; blank lines and lines starting with # are skipped) from\n"
        "the files, or from standard input when none (or -) is given. Each camera of the messages gets a\n"
        "device agent of its own. Packets go to standard output as `korvalith host` prints them; every\n"
        "lost packet goes to standard error with FILE:LINE and the line the plugin would log.\n"
        "Exit status: 0 nothing lost; 1 a packet was lost; 2 bad arguments or unreadable input.\n");
    command->add_option("files", options->files, "Message files (JSON Lines); - for standard input")
        ->type_name("FILE");
    command->add_option("--set", options->settings,
            "Device agent setting, as the server delivers it (repeatable). Without any, the agent's "
            "construction values apply; with some, every flag not given is off")
        ->type_name("KEY=VALUE")
        ->allow_extra_args(false) //< one value per --set, so that the files stay files
        ->check(settingCheck());
    command->add_flag("--samples", options->samples,
        "Check the sample traffic that travels with the tool (the *.jsonl files of ../samples from "
        "its folder, in name order) before the files");
    command->add_option("--frame-us", options->frameUs, "Video frame time stamped on every packet, in microseconds")
        ->type_name("N")
        ->check(positiveNumberCheck())
        ->capture_default_str();
    command->callback([options] { finishCommand(runCheck(*options)); });
}

} // namespace korvalith::tool
