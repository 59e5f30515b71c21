#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <tools/korvalith/appliance/appliance_publisher.h>
#include <tools/korvalith/common/json_lines.h>
#include <tools/korvalith/common/setting_argument.h>

namespace korvalith::tool {

/** The two cameras of the sample traffic: the entrance (a host's default device) and the car park. */
extern const std::vector<std::string> kSampleCameraIds;

/**
 * Device agent settings under which the agents report everything: all objects of meta messages,
 * empty faces and plates too, and the counter objects.
 */
extern const Settings kShowEverySetting;

/**
 * The sample traffic of a directory: the messages of its *.jsonl files, the files in name order.
 * Throws std::runtime_error when the directory cannot be read or holds no such file.
 */
std::vector<JsonLine> loadSamples(const std::filesystem::path& directory);

/**
 * Waits until the engine's relay has subscribed at its ingest port and its agents have had time to
 * connect to the loopback endpoint. False, with the reason reported, when the engine logs (in
 * logPath) that it cannot bind either, or when the relay does not subscribe in time.
 */
bool waitForRelay(AppliancePublisher& publisher, const std::filesystem::path& logPath, int port,
    const std::function<void(const std::string&)>& report);

/**
 * Sends the messages one by one, spaced so that the packets of one come out before the next and
 * the whole replay takes a few seconds at most. Ends early once `stopped` returns true.
 */
void replay(AppliancePublisher& publisher, const std::vector<JsonLine>& messages,
    const std::function<bool()>& stopped = {});

} // namespace korvalith::tool
