/*
 * Turns the stream of packets, losses and diagnostics into bounded per-camera history and running
 * figures. packet() counts first, then stores the text through keep() and trims by event count, by
 * the camera's bytes and by the bytes of all cameras. Figures go on counting what the trimming
 * drops. snapshot() gathers shared texts and small values, and Snapshot::text() later joins them
 * into one JSON object without touching the state.
 */
#include "view_state.h"

#include "view_text_cut.h"

#include <algorithm>
#include <utility>

#include <translation/object_types.h>

#include <tools/korvalith/common/packet_json.h>
#include <tools/korvalith/host/packet_printer.h>

namespace korvalith::tool {

using nlohmann::json;

namespace {

const std::string kCounterTypeId(nx::vms_server_plugins::analytics::sample::kCounterObjectType.id);

const json& itemsOf(const json& packet)
{
    // Static, as a reference to it is returned. Missing or malformed items thus count as an empty
    // list.
    static const json kNone = json::array();
    const auto items = packet.find("items");
    return items != packet.end() && items->is_array() ? *items : kNone;
}

/** The counter object comes in a packet of its own, just before the event packet it belongs to. */
bool isCounterPacket(const json& items)
{
    // The test for empty is needed because all_of() is true for an empty list. Each item must be a
    // JSON object, else value() throws.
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

// Finds the camera or registers it, so a repeated id is listed once. m_order and m_cameras grow
// together here, which is why at() on an id of m_order succeeds elsewhere. References stay valid
// as cameras are added, since a map does not move its elements.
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
    // A known track does not move to the back of the order, so the track first seen longest ago is
    // forgotten first. With a limit of 4096, the 4097th different id pushes out the first, which
    // counts as new if it comes again.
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

void ViewState::packet(const json& packet, PacketText text, std::uint64_t sequence, Clock::time_point at)
{
    Camera& camera = cameraOf(packet.value("device", std::string()));
    const std::string kind = packet.value("packet", std::string());
    const json& items = itemsOf(packet);

    const auto second = secondOf(at);
    // Packets of one second share an entry, which relies on times that do not go back.
    if (camera.perSecond.empty() || camera.perSecond.back().first != second)
        camera.perSecond.emplace_back(second, 0);
    ++camera.perSecond.back().second;
    // In second 12, entries before 7 go and 7 to 12 stay. The entry just counted is never older
    // than the bound, so the deque cannot run empty here.
    while (camera.perSecond.front().first < second - kRateSeconds)
        camera.perSecond.pop_front();

    // A counter packet counts as an object packet, but its track id is not a track seen.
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

    // Counter packets join the event packets in `recent`, while other object packets replace the
    // camera's latest one. Any other kind counts in the rate only.
    if (kind == "event" || counter)
    {
        keep(camera, {sequence, std::move(text), kind == "event"}, false);
        // A counter packet stays only as long as some event packet after it does.
        std::size_t events = 0;
        for (const auto& entry: camera.recent)
            events += entry.event;
        // With a limit of 2 and C1 E1 C2 E2 C3 E3 kept (C counter, E event), dropping C1 leaves
        // three events, dropping E1 leaves two, and C2 stays with E2.
        while (events > m_limits.eventPacketsPerCamera)
        {
            events -= camera.recent.front().event;
            dropOldest(camera);
        }
    }
    else if (kind == "object")
        keep(camera, {sequence, std::move(text), false}, true);
    keepWithinBudget(camera);
}

void ViewState::keep(Camera& camera, Kept kept, bool latestObjects)
{
    const std::size_t size = kept.text ? kept.text->size() : 0;
    // The old object packet goes even if the new one proves too large to keep, so a late page does
    // not get an outdated one as the latest.
    if (latestObjects && camera.latestObjects.text)
    {
        camera.bytes -= camera.latestObjects.text->size();
        m_bytes -= camera.latestObjects.text->size();
        camera.latestObjects = {};
    }
    // A text above the whole camera budget would push out everything else and then itself, so it
    // is only counted.
    if (!kept.text || size > m_limits.bytesPerCamera)
    {
        ++m_packetsLeftOut;
        return;
    }
    // Both sums change together wherever a text comes or goes: m_bytes is the total of all
    // cameras' bytes.
    camera.bytes += size;
    m_bytes += size;
    if (latestObjects)
        camera.latestObjects = std::move(kept);
    else
        camera.recent.push_back(std::move(kept));
}

// Event and counter packets go before the latest object packet, even when that one is older.
// keep() stores no null text, so the sizes can be read unchecked.
void ViewState::dropOldest(Camera& camera)
{
    if (!camera.recent.empty())
    {
        camera.bytes -= camera.recent.front().text->size();
        m_bytes -= camera.recent.front().text->size();
        camera.recent.pop_front();
    }
    else if (camera.latestObjects.text)
    {
        camera.bytes -= camera.latestObjects.text->size();
        m_bytes -= camera.latestObjects.text->size();
        camera.latestObjects = {};
    }
}

void ViewState::keepWithinBudget(Camera& camera)
{
    // With 1,048,576 bytes allowed, 900,000 kept and 200,000 added, packets go from the front
    // until at least 51,424 bytes are free.
    while (camera.bytes > m_limits.bytesPerCamera)
        dropOldest(camera);
    // Beyond the budget of all: the oldest packet of any camera goes first.
    while (m_bytes > m_limits.bytes)
    {
        Camera* oldest = nullptr;
        std::uint64_t oldestSequence = 0;
        for (auto& [id, candidate]: m_cameras)
        {
            // Must pick the packet that dropOldest() would remove, or the sequences compared would
            // not be those of the packets dropped. If the cameras' candidates have sequences 7 and
            // 4, the camera with 4 loses its packet.
            const Kept* first = !candidate.recent.empty() ? &candidate.recent.front()
                : candidate.latestObjects.text ? &candidate.latestObjects : nullptr;
            if (first && (!oldest || first->sequence < oldestSequence))
            {
                oldest = &candidate;
                oldestSequence = first->sequence;
            }
        }
        if (!oldest)
            break;
        dropOldest(*oldest);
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
    // Cuts the shown copy only; the label is compared below with the full source.
    cutLongTexts(shown, kMaxShownTextBytes);
    m_lossesTotal += loss.count();
    for (auto& [id, camera]: m_cameras)
    {
        // Cameras that share a label each get the loss. A source that is no camera's label counts
        // in the total alone.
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
            // The running second is left out, as it is not complete. In second 12 the counts of 7
            // to 11 are added: 30 packets give 6.0 per second, and seconds without packets count
            // as zero.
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

ViewState::Snapshot ViewState::snapshot(Clock::time_point now) const
{
    Snapshot snapshot;
    json cameras = json::array();
    for (const auto& id: m_order)
    {
        const Camera& camera = m_cameras.at(id);
        cameras.push_back({{"id", id}, {"label", camera.label}});
        // Copies the pointer, not the text, which keeps the time under the owner's lock short.
        for (const auto& kept: camera.recent)
            snapshot.packets.emplace_back(kept.sequence, kept.text);
        if (camera.latestObjects.text)
            snapshot.packets.emplace_back(camera.latestObjects.sequence, camera.latestObjects.text);
    }
    // Packets were gathered camera by camera; the sequence numbers restore the order across
    // cameras.
    std::sort(snapshot.packets.begin(), snapshot.packets.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });
    snapshot.rest = {
        {"typeNames", m_typeNames},
        {"counterTypeId", kCounterTypeId},
        {"cameras", cameras},
        {"figures", figures(now)},
        {"losses", json(m_losses)},
        {"lossesTotal", m_lossesTotal},
        {"engine", m_engine.toJson()},
        {"diagnostics", json(m_diagnostics)},
        {"packetsLeftOut", m_packetsLeftOut},
    };
    return snapshot;
}

std::string ViewState::Snapshot::text() const
{
    std::string text = jsonLine(rest);
    text.pop_back(); //< the closing brace
    // Reopens the object to append a member: {"a":1} becomes {"a":1,"packets":[ and an empty
    // object gets no comma.
    text += rest.empty() ? "\"packets\":[" : ",\"packets\":[";
    bool first = true;
    for (const auto& [sequence, packet]: packets)
    {
        text += first ? "{\"seq\":" : ",{\"seq\":";
        first = false;
        text += std::to_string(sequence);
        text += ",\"packet\":";
        // Inserted as it is, without parsing, so each kept text must be valid JSON by itself.
        text += *packet;
        text += '}';
    }
    return text + "]}";
}

} // namespace korvalith::tool
