/*
 * Hands a message to handleMessage() together with this object and its tracks, then moves the
 * packets and line texts of the output behind those of earlier calls, in their order.
 */
#include "recording_translation_context.h"

#include <utility>

#include <translation/message_handling.h>

namespace korvalith::test {

void RecordingTranslationContext::record(nx::vms_server_plugins::analytics::sample::TranslationOutput output)
{
    for (auto& packet: output.packets)
        pushed.push_back(std::move(packet));
    for (auto& line: output.lines)
        lines.push_back(std::move(line.text));
}

void RecordingTranslationContext::handle(std::string_view text)
{
    record(nx::vms_server_plugins::analytics::sample::handleMessage(text, *this, tracks));
}

} // namespace korvalith::test
