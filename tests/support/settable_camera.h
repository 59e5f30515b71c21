#pragma once

#include <cstdint>
#include <string>

#include <nx/sdk/uuid.h>

#include <translation/camera_readings.h>
#include <translation/camera_tracks.h>

namespace korvalith::test {

/**
 * A camera's side of the translation without a device agent: the readings are a public value that
 * a test sets, starting at the agent's construction settings and a fixed frame time; the camera's
 * tracks have a fixed counter track id and track base. What becomes of the output is left to the
 * test's own class. One thread at a time.
 */
class SettableCamera
{
public:
    static constexpr const char* kTrackBase = "{0123ABCD-4567-4ABC-89DE-F0123456789A}";
    static constexpr std::int64_t kFrameTimeUs = 1'700'000'123'456'789;
    static constexpr nx::sdk::Uuid kCounterTrack{{0xC0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x46, 0x07,
        0x88, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}};

    nx::vms_server_plugins::analytics::sample::CameraReadings readings{kFrameTimeUs, {}};
    const nx::sdk::Uuid counterTrack = kCounterTrack;
    nx::vms_server_plugins::analytics::sample::CameraTracks tracks{kCounterTrack, [] { return kTrackBase; }};
    nx::vms_server_plugins::analytics::sample::TrackCache& cache = tracks.trackCache();
};

/** The track UUID that kTrackBase gives for this appliance track id, by the documented example. */
nx::sdk::Uuid fixtureTrackUuid(std::uint32_t trackId);

} // namespace korvalith::test
