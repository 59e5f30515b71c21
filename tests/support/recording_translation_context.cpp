#include "recording_translation_context.h"

#include <utility>

namespace korvalith::test {

void RecordingTranslationContext::pushMetadataPacket(nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket> packet)
{
    pushed.push_back(std::move(packet));
}

void RecordingTranslationContext::printLine(std::string_view text)
{
    lines.emplace_back(text);
}

} // namespace korvalith::test
