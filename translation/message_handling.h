#pragma once

#include <string_view>

#include "camera_readings.h"
#include "camera_tracks.h"
#include "translation_output.h"

namespace nx::vms_server_plugins::analytics::sample {

/**
 * Handles one message text of the camera as its subscription loop does, after the frame-time
 * gate: strict parse of the whole text by its length, the debug dump when it is on, dispatch by
 * top-level member to the translations. Gives their packets in the order in which they go to the server, and the log
 * lines. Whatever escapes is logged as one "threadFuncZeromqProcess exception: " line; nothing is
 * thrown.
 */
TranslationOutput handleMessage(std::string_view text, const CameraReadings& readings, CameraTracks& tracks);

} // namespace nx::vms_server_plugins::analytics::sample
