#pragma once

#include <exception>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include <nx/sdk/analytics/helpers/object_metadata_packet.h>
#include <nx/sdk/ptr.h>

#include "camera_readings.h"
#include "message_values.h"
#include "translation_output.h"

namespace nx::vms_server_plugins::analytics::sample {

/**
 * The one object packet of a message's list of object entries at `listPath`, stamped with the
 * time of the latest video frame; none when the list is absent or empty. `fill(packet, list)`
 * gives it its duration and its objects. A failure on the way drops the packet and is one log
 * line of `operation`.
 */
template<typename Fill>
TranslationOutput objectListPacket(std::string_view operation, const nlohmann::json& message,
    const MessagePath& listPath, const CameraReadings& readings, Fill&& fill)
{
    TranslationOutput output;
    try
    {
        const nlohmann::json& list = MessageReader::valueAt(message, listPath);
        if (list.empty())
            return output;

        auto packet = nx::sdk::makePtr<nx::sdk::analytics::ObjectMetadataPacket>();
        packet->setTimestampUs(readings.frameTimestampUs);
        std::forward<Fill>(fill)(*packet, list);
        output.packets.push_back(std::move(packet));
    }
    catch (const std::exception& e)
    {
        logException(output, operation, e);
    }
    return output;
}

} // namespace nx::vms_server_plugins::analytics::sample
