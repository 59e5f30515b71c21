#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recording_camera.h"

namespace korvalith::test {

/** The settings byte that begins each fuzz input and each kept regression input. */
enum InputFlag: std::uint8_t
{
    kDebugDump = 1 << 0,
    kMetadata = 1 << 1,
    kSkipNullFace = 1 << 2,
    kSkipNullPlate = 1 << 3,
    kCounter = 1 << 4,
};

/** One input: the first byte sets the camera's settings, the rest is the message text. */
void handleInput(const std::string& input, RecordingCamera& camera);

/**
 * What the server and the log would suffer from after the handling of messages, besides what
 * the sanitizers see: a packet without the video time, an item or attribute without its texts, a
 * log line other than the debug dump that goes on over further lines, is longer than an error's
 * words and a bounded quote, or is not valid UTF-8. Empty when all is well.
 */
std::vector<std::string> handlingProblems(const RecordingCamera& camera);

/** Forgets the pushed packets and the printed lines; the track cache stays as it is. */
void clearRecords(RecordingCamera& camera);

} // namespace korvalith::test
