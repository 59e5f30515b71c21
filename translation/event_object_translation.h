#pragma once

#include <nlohmann/json.hpp>

#include "camera_readings.h"
#include "camera_tracks.h"
#include "translation_output.h"

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The object packet of the event's objects, none when the message gives none; records each
 * object's caption in the track cache. A failure is one log line of the output.
 */
TranslationOutput generateObjectMetadataPacket(
    const nlohmann::json& message, const CameraReadings& readings, CameraTracks& tracks);

} // namespace nx::vms_server_plugins::analytics::sample
