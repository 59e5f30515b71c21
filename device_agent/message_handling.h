#pragma once

#include <string_view>

#include <translation/translation_context.h>

namespace nx::vms_server_plugins::analytics::sample {

/**
 * Handles one message text of the camera as its subscription loop does, after the frame-time
 * gate: strict parse of the whole text by its length, the debug dump when it is on, dispatch by
 * top-level member to the translations, each packet pushed through the context in order.
 * Whatever escapes is logged as one "threadFuncZeromqProcess exception: " line; nothing is thrown.
 */
void handleMessage(std::string_view text, TranslationContext& context);

} // namespace nx::vms_server_plugins::analytics::sample
