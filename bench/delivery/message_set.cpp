/*
 * Turns JSON Lines files into the per-camera message sequences of a run. The lines are first
 * filtered down to the messages that count as deliveries, kept as their original text, and that
 * list is then stamped anew for each camera.
 */
#include "message_set.h"

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace korvalith::bench {

namespace {

using nlohmann::json;

const json::json_pointer kEventObjects("/event/object_list");
const json::json_pointer kMetaAnnotations("/meta/metadata/annotations");

// The contains test comes first because at() throws on a missing path; an empty array counts as
// absent.
bool nonEmptyArrayAt(const json& message, const json::json_pointer& path)
{
    return message.contains(path) && message.at(path).is_array() && !message.at(path).empty();
}

} // namespace

std::vector<std::string> readDeliveredMessages(const std::vector<std::string>& paths)
{
    std::vector<std::string> messages;
    bool anyEvent = false;
    for (const auto& path: paths)
    {
        std::ifstream file(path);
        if (!file)
            throw std::runtime_error("cannot read " + path);
        for (std::string line; std::getline(file, line); )
        {
            // With exceptions off, a line that is not JSON parses to a discarded value, which
            // is_object() rejects along with blank lines.
            const json message = json::parse(line, nullptr, /*allow_exceptions*/ false);
            if (!message.is_object())
                continue;
            const bool event = nonEmptyArrayAt(message, kEventObjects);
            if (event || nonEmptyArrayAt(message, kMetaAnnotations))
                messages.push_back(line);
            anyEvent = anyEvent || event;
        }
    }
    // Also catches an empty path list and files that hold only annotated meta messages.
    if (!anyEvent)
        throw std::runtime_error("the message set has no event that names an object");
    return messages;
}

// Three messages and two cameras give two sequences of three.
std::vector<std::vector<StampedMessage>> cameraSequences(const std::vector<std::string>& messages,
    int cameras)
{
    std::vector<std::vector<StampedMessage>> sequences(static_cast<std::size_t>(cameras));
    for (int camera = 0; camera < cameras; ++camera)
    {
        for (const auto& message: messages)
            sequences[std::size_t(camera)].push_back(
                StampedMessage::markedIfCaptioned(message, cameraId(camera)));
    }
    return sequences;
}

} // namespace korvalith::bench
