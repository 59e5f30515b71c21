#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <nx/sdk/analytics/i_object_metadata_packet.h>
#include <nx/sdk/ptr.h>

#include "recording_camera.h"
#include "seen_packet.h"

namespace korvalith::test {

/**
 * One of the translations of a message into an object packet, driven through a recording camera:
 * the objects that it gives, and the check that it loses a message with its one log line.
 */
class ObjectTranslationFixture: public testing::Test
{
protected:
    using Translation = nx::vms_server_plugins::analytics::sample::TranslationOutput (*)(
        const nlohmann::json& message,
        const nx::vms_server_plugins::analytics::sample::CameraReadings& readings,
        nx::vms_server_plugins::analytics::sample::CameraTracks& tracks);

    /** `lossLine` is how the translation's log line of a lost message starts. */
    ObjectTranslationFixture(Translation translation, std::string lossLine);

    /** The objects of the one packet; fails the test when there is none. */
    std::vector<SeenItem> objects(const nlohmann::json& message);

    void expectLoss(const nlohmann::json& message, const std::string& error);

    /**
     * Checks an object of this type on the appliance track `trackId`, at full confidence whatever
     * the entry's score, whose box has the corners (0.1, 0.2) and (0.4, 0.6) of the tests' entries.
     */
    static void expectPlacedObject(const SeenItem& item, const std::string& typeId, std::uint32_t trackId);

    RecordingCamera camera;
    SeenPacket lastPacket;

private:
    const Translation m_translation;
    const std::string m_lossLine;
};

} // namespace korvalith::test
