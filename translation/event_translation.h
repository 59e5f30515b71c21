#pragma once

#include <nlohmann/json.hpp>

#include "camera_readings.h"
#include "camera_tracks.h"
#include "translation_output.h"

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The event packet of the message, after the counter object that goes first when the counter
 * is shown; none when the message gives none. A failure is one log line of the output.
 */
TranslationOutput generateEventMetadataPacket(
    const nlohmann::json& message, const CameraReadings& readings, const CameraTracks& tracks);

} // namespace nx::vms_server_plugins::analytics::sample
