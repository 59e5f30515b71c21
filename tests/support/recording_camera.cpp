/*
 * Moves the packets and line texts of a translation's output onto the ends of two lists, so a test
 * finds the output of several messages in order.
 */
#include "recording_camera.h"

#include <utility>

#include <translation/message_handling.h>

namespace korvalith::test {

void RecordingCamera::record(nx::vms_server_plugins::analytics::sample::TranslationOutput output)
{
    for (auto& packet: output.packets)
        pushed.push_back(std::move(packet));
    for (auto& line: output.lines)
        lines.push_back(std::move(line.text));
}

void RecordingCamera::handle(std::string_view text)
{
    record(nx::vms_server_plugins::analytics::sample::handleMessage(text, readings, tracks));
}

} // namespace korvalith::test
