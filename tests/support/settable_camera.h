#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <nx/sdk/uuid.h>

#include <protocol/device_settings.h>
#include <translation/camera_readings.h>
#include <translation/camera_tracks.h>

namespace korvalith::test {

/**
 * A camera's side of the translation without a device agent: the settings and the frame time are
 * public fields that a test sets, starting at the agent's construction values; the camera's
 * tracks have a fixed counter track id and track base. What becomes of the output is left to the
 * test's own class.
 *
 * The settings and the frame time are atomic so that a test may change them while a
 * subscription loop reads them on its thread.
 */
class SettableCamera: public nx::vms_server_plugins::analytics::sample::CameraReadings
{
public:
    static constexpr const char* kTrackBase = "{0123ABCD-4567-4ABC-89DE-F0123456789A}";
    static constexpr std::int64_t kFrameTimeUs = 1'700'000'123'456'789;
    static constexpr nx::sdk::Uuid kCounterTrack{{0xC0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x46, 0x07,
        0x88, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}};

    std::int64_t frameTimestampUs() const override { return frameTimeUs; }
    bool enableMetadata() const override { return metadata; }
    bool skipNullFaceObject() const override { return skipNullFace; }
    bool skipNullPlateObject() const override { return skipNullPlate; }
    bool showCounter() const override { return counter; }
    bool enableDebugDump() const override { return debugDump; }

    static constexpr nx::vms_server_plugins::analytics::sample::DeviceSettings kInitial{};
    std::atomic<std::int64_t> frameTimeUs{kFrameTimeUs};
    std::atomic<bool> metadata{kInitial.enableMetadata};
    std::atomic<bool> skipNullFace{kInitial.skipNullFaceObject};
    std::atomic<bool> skipNullPlate{kInitial.skipNullPlateObject};
    std::atomic<bool> counter{kInitial.showCounter};
    std::atomic<bool> debugDump{kInitial.enableDebugDump};
    const nx::sdk::Uuid counterTrack = kCounterTrack;
    nx::vms_server_plugins::analytics::sample::CameraTracks tracks{kCounterTrack, [] { return kTrackBase; }};
    nx::vms_server_plugins::analytics::sample::TrackCache& cache = tracks.trackCache();
};

/** The track UUID that kTrackBase gives for this appliance track id, by the documented example. */
nx::sdk::Uuid fixtureTrackUuid(std::uint32_t trackId);

} // namespace korvalith::test
