#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nx/sdk/analytics/i_metadata_packet.h>
#include <nx/sdk/ptr.h>

#include <translation/translation_output.h>

#include "settable_camera.h"

namespace korvalith::test {

/**
 * A settable camera that keeps every packet and every line of the output that it is given, as
 * the subscription loop would push and print them, on one thread.
 */
class RecordingCamera: public SettableCamera
{
public:
    void record(nx::vms_server_plugins::analytics::sample::TranslationOutput output);

    /** Handles the message as the subscription loop does and records its output. */
    void handle(std::string_view text);

    std::vector<nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket>> pushed;
    std::vector<std::string> lines;
};

} // namespace korvalith::test
