#pragma once

#include <string>
#include <vector>

#include "recording_context.h"

namespace korvalith::reliability {

/**
 * What the server and the log would suffer from after the handling of one message, besides what
 * the sanitizers see: a packet without the video time, an item or attribute without its texts, a
 * log line that goes on over further lines without being a debug dump. Empty when all is well.
 */
std::vector<std::string> handlingProblems(const RecordingContext& context);

/** One fuzz input: the first byte holds the settings flags, the rest is the message text. */
void handleInput(const std::string& input, RecordingContext& context);

} // namespace korvalith::reliability
