#include "view_state.h"

#include <algorithm>
#include <utility>

#include <translation/object_types.h>

#include <tools/korvalith/host/demo_printer.h>

namespace korvalith::tool {

using nlohmann::json;

namespace {

const std::string kCounterTypeId(nx::vms_server_plugins::analytics::sample::kCounterObjectType.id);

const json& itemsOf(const json& packet)
{
    static const json kNone = json::array();
    const auto items = packet.find("items");
    return items != packet.end() && items->is_array() ? *items : kNone;
}

// The counter object comes in a packet of its own, just before the event packet it belongs to.
bool isCounterPacket(const json& items)
{
    return !items.empty() && std::all_of(items.begin(), items.end(),
        [](const json& item) { return item.value("typeId", json()) == kCounterTypeId; });
}

} // namespace

ViewState::ViewState(std::vector<std::string> cameraIds, json typeNames, Limits limits):
    m_limits(limits), m_typeNames(std::move(typeNames))
{
    for (const auto& id: cameraIds)
        cameraOf(id);
}

ViewState::Camera& ViewState::cameraOf(const std::string& deviceId)
{
    const auto found = m_cameras.find(deviceId);
    if (found != m_cameras.end())
        return found->second;
    m_order.push_back(deviceId);
    Camera& camera = m_cameras[deviceId];
    camera.label = cameraLabel(deviceId);
    return camera;
}

std::int64_t ViewState::secondOf(Clock::time_point at) const
{
    return std::chrono::duration_cast<std::chrono::seconds>(at - m_start).count();
}

void ViewState::countTrack(Camera& camera, const std::string& trackId)
{
    if (!camera.knownTracks.insert(trackId).second)
        return;
    ++camera.tracks;
    camera.trackOrder.push_back(trackId);
    if (camera.trackOrder.size() > m_limits.tracksRemembered)
    {
        camera.knownTracks.erase(camera.trackOrder.front());
        camera.trackOrder.pop_front();
    }
}

void ViewState::packet(const json& packet, std::uint64_t sequence, Clock::time_point at)
{
    Camera& camera = cameraOf(packet.value("device", std::string()));
    const std::string kind = packet.value("packet", std::string());
    const json& items = itemsOf(packet);

    const auto second = secondOf(at);
    if (camera.perSecond.empty() || camera.perSecond.back().first != second)
        camera.perSecond.emplace_back(second, 0);
    ++camera.perSecond.back().second;
    while (camera.perSecond.front().first < second - kRateSeconds)
        camera.perSecond.pop_front();

    const bool counter = kind == "object" && isCounterPacket(items);
    if (kind == "event")
        ++camera.eventPackets;
    else if (kind == "object")
    {
        ++camera.objectPackets;
        camera.objects += items.size();
        for (const auto& item: items)
        {
            const json trackId = item.value("trackId", json());
            if (trackId.is_string() && !counter)
                countTrack(camera, trackId.get<std::string>());
        }
    }

    if (kind == "event" || counter)
    {
        camera.recent.emplace_back(sequence, packet);
        // A counter packet stays only as long as some event packet after it does.
        std::size_t events = 0;
        for (const auto& entry: camera.recent)
            events += entry.second.value("packet", std::string()) == "event";
        while (events > m_limits.eventPacketsPerCamera)
        {
            events -= camera.recent.front().second.value("packet", std::string()) == "event";
            camera.recent.pop_front();
        }
    }
    else if (kind == "object")
    {
        camera.latestObjectsSequence = sequence;
        camera.latestObjects = packet;
    }
}

json ViewState::loss(const Loss& loss)
{
    json shown = {
        {"source", loss.source},
        {"operation", loss.operation},
        {"reason", loss.reason},
        {"lost", loss.lost()},
        {"linesLeftOut", loss.linesLeftOut},
    };
    m_lossesTotal += loss.count();
    for (auto& [id, camera]: m_cameras)
    {
        if (camera.label == loss.source)
            camera.losses += loss.count();
    }
    m_losses.push_back(shown);
    if (m_losses.size() > m_limits.losses)
        m_losses.pop_front();
    return shown;
}

void ViewState::diagnostic(const json& event)
{
    m_diagnostics.push_back(event);
    if (m_diagnostics.size() > m_limits.diagnostics)
        m_diagnostics.pop_front();
}

json ViewState::figures(Clock::time_point now) const
{
    const auto second = secondOf(now);
    json cameras = json::object();
    for (const auto& id: m_order)
    {
        const Camera& camera = m_cameras.at(id);
        std::uint64_t lastSeconds = 0;
        for (const auto& [packetSecond, count]: camera.perSecond)
        {
            if (packetSecond >= second - kRateSeconds && packetSecond < second)
                lastSeconds += count;
        }
        cameras[id] = {
            {"eventPackets", camera.eventPackets},
            {"objectPackets", camera.objectPackets},
            {"objects", camera.objects},
            {"tracks", camera.tracks},
            {"losses", camera.losses},
            {"packetsPerSecond", static_cast<double>(lastSeconds) / kRateSeconds},
        };
    }
    return {{"cameras", cameras}, {"lossesTotal", m_lossesTotal}};
}

json ViewState::snapshot(Clock::time_point now) const
{
    json cameras = json::array();
    std::vector<std::pair<std::uint64_t, const json*>> packets;
    for (const auto& id: m_order)
    {
        const Camera& camera = m_cameras.at(id);
        cameras.push_back({{"id", id}, {"label", camera.label}});
        for (const auto& [sequence, packet]: camera.recent)
            packets.emplace_back(sequence, &packet);
        if (!camera.latestObjects.is_null())
            packets.emplace_back(camera.latestObjectsSequence, &camera.latestObjects);
    }
    std::sort(packets.begin(), packets.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });
    json ordered = json::array();
    for (const auto& [sequence, packet]: packets)
        ordered.push_back({{"seq", sequence}, {"packet", *packet}});

    return {
        {"typeNames", m_typeNames},
        {"counterTypeId", kCounterTypeId},
        {"cameras", cameras},
        {"packets", ordered},
        {"figures", figures(now)},
        {"losses", json(m_losses)},
        {"lossesTotal", m_lossesTotal},
        {"engine", m_engine.toJson()},
        {"diagnostics", json(m_diagnostics)},
    };
}

} // namespace korvalith::tool
