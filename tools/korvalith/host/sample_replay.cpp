#include "sample_replay.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include <protocol/endpoints.h>
#include <protocol/setting_keys.h>

#include <tools/korvalith/appliance/endpoints.h>
#include <tools/korvalith/common/log_losses.h>
#include <tools/korvalith/common/sample_folder.h>

#include "plugin_options.h"

namespace korvalith::tool {

namespace {

namespace fs = std::filesystem;
namespace sample = nx::vms_server_plugins::analytics::sample;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

/** The relay binds 5 s after the engine is created. */
constexpr auto kRelayTimeout = 15s;
constexpr auto kRelayCheckInterval = 250ms;
/**
 * Between two messages, so that the packets of one come out before the next; the whole replay
 * is kept within kMaxReplay.
 */
constexpr auto kMessageGap = 60ms;
constexpr auto kMaxReplay = 8s;

/** The reason of the relay's bind failure for this endpoint, as the plugin's log tells it. */
std::optional<std::string> bindError(const fs::path& logPath, const std::string& endpoint)
{
    const std::string text = "bind error " + endpoint;
    for (const auto& line: readLogLines(logPath.string()))
    {
        // In a line ending "bind error E: in use" the reason starts two characters after E, at "in
        // use". The min() keeps a line that ends right at the endpoint from making substr() throw;
        // the reason is then empty.
        const auto found = line.find(text);
        if (found != std::string::npos)
            return line.substr(std::min(line.size(), found + text.size() + 2)); //< After ": ".
    }
    return std::nullopt;
}

} // namespace

const std::vector<std::string> kSampleCameraIds = {
    kDefaultDeviceId,
    "{1F2E3D4C-5B6A-4978-8695-A4B3C2D1E0F9}",
};

const Settings kShowEverySetting = {
    {sample::setting_key::kEnableMetadata, "true"},
    {sample::setting_key::kShowCounter, "true"},
    {sample::setting_key::kSkipNullFaceObject, "false"},
    {sample::setting_key::kSkipNullPlateObject, "false"},
};

std::vector<JsonLine> loadSamples(const fs::path& directory)
{
    std::vector<JsonLine> messages;
    for (const auto& file: sampleFiles(directory))
    {
        for (auto& line: readJsonLinesFile(file))
            messages.push_back(std::move(line));
    }
    return messages;
}

bool waitForRelay(AppliancePublisher& publisher, const fs::path& logPath, int port,
    const std::function<void(const std::string&)>& report)
{
    bool subscribed = false;
    // Each round waits for a subscriber, then looks in the log, so a bind failure ends the wait
    // early instead of after the full 15 s. An error found there wins even when a subscriber has
    // just come.
    for (const auto deadline = Clock::now() + kRelayTimeout; !subscribed && Clock::now() < deadline;)
    {
        subscribed = publisher.waitForSubscriber(kRelayCheckInterval);
        if (const auto error = bindError(logPath, sample::ingestEndpoint(port)))
        {
            report("the engine cannot listen on port " + std::to_string(port) + ": " + *error);
            report("another program holds the port; choose another one with --port N");
            return false;
        }
    }
    if (!subscribed)
    {
        report("the engine's relay did not subscribe at " + localIngestEndpoint(port) + " within "
            + std::to_string(std::chrono::seconds(kRelayTimeout).count()) + " s; see the log");
        return false;
    }
    // The cameras are subscribed in-process from the start; the loopback endpoint serves only
    // outside subscribers, and is worth a note when they cannot have it.
    if (const auto error = bindError(logPath, kLoopbackEndpoint))
    {
        report(std::string("note: the engine cannot listen on ") + kLoopbackEndpoint + ": " + *error
            + "; the cameras are served all the same, only `korvalith tap` gets nothing");
    }
    return true;
}

void replay(AppliancePublisher& publisher, const std::vector<JsonLine>& messages,
    const std::function<bool()>& stopped)
{
    // 100 messages would allow 80 ms each, so the gap stays 60 ms; 400 allow 20 ms, which is
    // taken. The max() avoids a division by zero for an empty list. Time spent in send() comes on
    // top of the gaps.
    const auto gap = std::min<Clock::duration>(kMessageGap,
        std::chrono::duration_cast<Clock::duration>(kMaxReplay) / std::max<std::size_t>(messages.size(), 1));
    for (const auto& message: messages)
    {
        // Asked before each message, so a stop takes effect after the current send and gap; with
        // an empty function the replay runs to the end.
        if (stopped && stopped())
            return;
        publisher.send(message.text);
        std::this_thread::sleep_for(gap);
    }
}

} // namespace korvalith::tool
