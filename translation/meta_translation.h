#pragma once

#include <nlohmann/json.hpp>

#include <nx/sdk/analytics/i_object_metadata_packet.h>
#include <nx/sdk/ptr.h>

#include "translation_context.h"

namespace nx::vms_server_plugins::analytics::sample {

/** A new packet, or null when the message gives none (a failure is logged here). */
nx::sdk::Ptr<nx::sdk::analytics::IObjectMetadataPacket> generateObjectMetadataPacket_only(
    const nlohmann::json& message, TranslationContext& context);

} // namespace nx::vms_server_plugins::analytics::sample
