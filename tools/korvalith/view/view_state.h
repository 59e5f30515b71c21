#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include <tools/korvalith/common/log_losses.h>

#include "view_engine_state.h"

namespace korvalith::tool {

/**
 * What a page opened late needs to show what the pages open since the start show: per camera the
 * latest object packet, the recent event packets (with the counter objects that came with them)
 * and the figures; the recent losses and the engine's state. Everything is bounded, in count and
 * in bytes, so that the memory stays flat however long and however large the traffic runs: the
 * packets are kept as the texts the pages were sent (shared with their messages), within a budget
 * per camera and one for all, the oldest going first. Not thread-safe: its owner locks.
 */
class ViewState
{
public:
    using Clock = std::chrono::steady_clock;
    /** A packet as the pages get it, one JSON text. */
    using PacketText = std::shared_ptr<const std::string>;

    struct Limits
    {
        std::size_t eventPacketsPerCamera = 50;
        std::size_t losses = 100;
        std::size_t diagnostics = 50; //< of the engine and all the cameras together
        std::size_t tracksRemembered = 4096; //< for "tracks seen": a track forgotten counts again
        std::size_t bytesPerCamera = 1u << 20;
        std::size_t bytes = 32u << 20; //< all cameras
    };

    /**
     * What snapshot() takes under its owner's lock: shared texts and small values, so that
     * text() can make the page's state outside it.
     */
    struct Snapshot
    {
        nlohmann::json rest; //< every member but "packets"
        std::vector<std::pair<std::uint64_t, PacketText>> packets; //< in their order
        /** The page's state: `rest` with "packets": [{"seq", "packet"}]. */
        std::string text() const;
    };

    /** typeNames: {type id: readable name} of the device agent manifest. */
    ViewState(std::vector<std::string> cameraIds, nlohmann::json typeNames, Limits limits);

    /** A packet as packetToJson() gives it, its text, and its sequence number among all packets. */
    void packet(const nlohmann::json& packet, PacketText text, std::uint64_t sequence, Clock::time_point at);
    /** The loss as a page shows it. */
    nlohmann::json loss(const Loss& loss);
    /** A diagnostic event as diagnosticToJson() gives it. */
    void diagnostic(const nlohmann::json& event);
    void setTypeNames(nlohmann::json typeNames) { m_typeNames = std::move(typeNames); }
    /** Shown from now on, before its first packet. */
    void addCamera(const std::string& deviceId) { cameraOf(deviceId); }
    /** True when the log line changed the engine's state. */
    bool engineLine(const std::string& line) { return m_engine.line(line); }

    /**
     * {"typeNames", "cameras": [{"id", "label"}], "packets": [{"seq", "packet"}] in their order,
     *  "figures", "losses", "engine", "packetsLeftOut": packets too large to keep at all,
     *  "diagnostics": oldest first}
     */
    Snapshot snapshot(Clock::time_point now) const;
    /** The bytes of the packets kept. */
    std::size_t bytes() const { return m_bytes; }
    /**
     * {"cameras": {id: {"eventPackets", "objectPackets", "objects", "tracks", "losses",
     *  "packetsPerSecond"}}, "lossesTotal"}
     */
    nlohmann::json figures(Clock::time_point now) const;
    nlohmann::json engine() const { return m_engine.toJson(); }

private:
    static constexpr int kRateSeconds = 5; //< packets per second over this many whole seconds

    struct Kept
    {
        std::uint64_t sequence = 0;
        PacketText text;
        bool event = false; //< else a counter packet
    };

    struct Camera
    {
        std::string label; //< as the log names the camera
        std::deque<Kept> recent; //< event and counter packets
        Kept latestObjects; //< no text until the first
        std::size_t bytes = 0; //< of the texts kept
        std::uint64_t eventPackets = 0;
        std::uint64_t objectPackets = 0;
        std::uint64_t objects = 0;
        std::uint64_t tracks = 0;
        std::uint64_t losses = 0;
        std::unordered_set<std::string> knownTracks;
        std::deque<std::string> trackOrder; //< oldest first, to forget beyond the limit
        /** Packets per whole second since the start, the latest kRateSeconds + 1 of them. */
        std::deque<std::pair<std::int64_t, std::uint64_t>> perSecond;
    };

    Camera& cameraOf(const std::string& deviceId);
    void keep(Camera& camera, Kept kept, bool latestObjects);
    void dropOldest(Camera& camera);
    void keepWithinBudget(Camera& camera);
    void countTrack(Camera& camera, const std::string& trackId);
    std::int64_t secondOf(Clock::time_point at) const;

    const Limits m_limits;
    nlohmann::json m_typeNames;
    const Clock::time_point m_start = Clock::now();
    std::vector<std::string> m_order; //< camera ids, in the order first seen
    std::map<std::string, Camera> m_cameras;
    std::deque<nlohmann::json> m_losses;
    std::deque<nlohmann::json> m_diagnostics;
    std::uint64_t m_lossesTotal = 0;
    EngineState m_engine;
    std::size_t m_bytes = 0;
    std::uint64_t m_packetsLeftOut = 0;
};

} // namespace korvalith::tool
