#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nx/sdk/analytics/i_metadata_packet.h>
#include <nx/sdk/ptr.h>

#include "settable_translation_context.h"

namespace korvalith::test {

/** A settable camera that keeps every pushed packet and every printed line, on one thread. */
class RecordingTranslationContext: public SettableTranslationContext
{
public:
    void pushMetadataPacket(nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket> packet) override;
    void printLine(std::string_view text) override;

    std::vector<nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket>> pushed;
    std::vector<std::string> lines;
};

} // namespace korvalith::test
