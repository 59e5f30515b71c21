#pragma once

#include <nlohmann/json.hpp>

#include "camera_readings.h"
#include "camera_tracks.h"
#include "translation_output.h"

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The object packet of the meta message's annotations, none when the message gives none. A
 * failure is one log line of the output.
 */
TranslationOutput generateObjectMetadataPacket_only(
    const nlohmann::json& message, const CameraReadings& readings, CameraTracks& tracks);

} // namespace nx::vms_server_plugins::analytics::sample
