#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <nx/sdk/uuid.h>
#include <translation/track_cache.h>
#include <translation/translation_context.h>

#include "recorded_packets.h"

namespace nx::vms_server_plugins::analytics::sample::test {

/**
 * A camera as its subscription loop sees it, without the rest of a device agent: the frame time
 * and the debug dump switch that the test sets while the loop runs, and the pushed packets, the
 * log lines and the renewals of the track base, recorded.
 */
class LoopContext: public TranslationContext
{
public:
    std::int64_t frameTimestampUs() const override { return frameTimeUs; }
    bool enableMetadata() const override { return true; }
    bool skipNullFaceObject() const override { return true; }
    bool skipNullPlateObject() const override { return true; }
    bool showCounter() const override { return false; }
    bool enableDebugDump() const override { return debugDump; }
    const nx::sdk::Uuid& counterTrackId() const override { return m_counterTrackId; }
    const std::string& trackBaseUuid() const override { return m_trackBaseUuid; }
    TrackCache& trackCache() override { return m_trackCache; }
    void pushMetadataPacket(nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket> packet) override;
    void printLine(std::string_view text) override;

    /** What the loop calls to give the camera a new track base. */
    void renewTrackBase();

    std::vector<std::string> lines() const;
    bool waitForLine(const std::string& line, std::chrono::milliseconds timeout) const;

    /** Waits until the track base has been renewed at least this often. */
    bool waitForRenewals(int count, std::chrono::milliseconds timeout) const;
    int renewals() const;

    std::atomic<std::int64_t> frameTimeUs{1};
    std::atomic<bool> debugDump{false};
    RecordedPackets packets;

private:
    const nx::sdk::Uuid m_counterTrackId;
    std::string m_trackBaseUuid = "{00000000-0000-4000-8000-000000000000}";
    TrackCache m_trackCache;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    int m_renewals = 0;
};

} // namespace nx::vms_server_plugins::analytics::sample::test
