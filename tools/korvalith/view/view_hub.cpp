/*
 * Turns packets, diagnostics and log lines into server-sent event texts, records them in ViewState
 * and broadcasts them to the open pages. m_mutex is held across the state's update and the
 * broadcast, so both see the same order. Texts are built once per event and shared between the
 * pages' queues.
 */
#include "view_hub.h"

#include <utility>

#include <tools/korvalith/common/packet_json.h>
#include <tools/korvalith/host/video_frame_clock.h>

#include "view_text_cut.h"

namespace korvalith::tool {

using nlohmann::json;

namespace {

/**
 * Wall-clock milliseconds with the microseconds, for the page to tell how long a packet took
 * from the handler to the screen.
 */
std::string wallClockMs()
{
    std::string text = std::to_string(wallClockUs());
    // Keeps a digit before the point: 7 becomes 0007 and then 0.007, while 1234567 becomes
    // 1234.567.
    if (text.size() < 4)
        text.insert(0, 4 - text.size(), '0');
    text.insert(text.size() - 3, ".");
    return text;
}

} // namespace

ViewHub::ViewHub(ViewState state, std::size_t queuePerPage, std::size_t queueBytesPerPage, std::size_t maxPages):
    m_state(std::move(state)), m_pages(queuePerPage, maxPages, queueBytesPerPage)
{
}

std::string ViewHub::dump(const json& value)
{
    // One line, whatever bytes the texts hold: a server-sent event's data ends at a line break.
    return jsonLine(value);
}

std::string ViewHub::event(const std::string& name, const std::string& data, const std::string& id)
{
    std::string text = "event: " + name + "\n";
    if (!id.empty())
        text += "id: " + id + "\n";
    text += "data: " + data + "\n\n";
    return text;
}

void ViewHub::describeHost(json typeNames, const std::vector<std::string>& cameraIds)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_state.setTypeNames(std::move(typeNames));
    for (const auto& id: cameraIds)
        m_state.addCamera(id);
}

void ViewHub::packet(const std::string& deviceId, const nx::sdk::analytics::IMetadataPacket& packet)
{
    // Taken before the conversion, so that the time the conversion needs counts in what the page
    // measures.
    const std::string handlerTime = wallClockMs();
    json line = packetToJson(deviceId, &packet);
    // Cut before the dump, so that the message and the state hold the same shortened texts. This
    // and the dump run before the lock is taken, which keeps other handlers from waiting for them.
    cutLongTexts(line, kMaxShownTextBytes);
    auto data = std::make_shared<const std::string>(dump(line));
    const auto now = Clock::now();
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Counted under the lock: the numbers rise in the order in which the pages get the packets,
    // starting at 1.
    const auto sequence = ++m_sequence;
    m_pages.broadcast(std::make_shared<const std::string>(
        event("packet", *data, std::to_string(sequence) + ":" + handlerTime)));
    // The text is given away only here, as the event above still reads it.
    m_state.packet(line, std::move(data), sequence, now);
}

void ViewHub::diagnostic(const json& diagnosticEvent)
{
    const std::string data = dump(diagnosticEvent);
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_state.diagnostic(diagnosticEvent);
    m_pages.broadcast(std::make_shared<const std::string>(event("diagnostic", data)));
}

void ViewHub::logLines(const std::vector<std::string>& lines)
{
    if (lines.empty())
        return;
    const auto losses = lossesInLog(lines);
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& loss: losses)
        m_pages.broadcast(std::make_shared<const std::string>(event("loss", dump(m_state.loss(loss)))));
    // Sent once for the whole batch, after all its losses are in the state, without waiting for
    // the next tick().
    if (!losses.empty())
        m_pages.broadcast(std::make_shared<const std::string>(event("figures", dump(m_state.figures(Clock::now())))));
    bool engineChanged = false;
    // The call stands left of the ||, so that every line reaches the state even after one has
    // changed it.
    for (const auto& line: lines)
        engineChanged = m_state.engineLine(line) || engineChanged;
    if (engineChanged)
        m_pages.broadcast(std::make_shared<const std::string>(event("engine", dump(m_state.engine()))));
}

void ViewHub::tick()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_pages.broadcast(std::make_shared<const std::string>(event("figures", dump(m_state.figures(Clock::now())))));
}

std::optional<ViewHub::Page> ViewHub::join()
{
    std::shared_ptr<PageQueue> queue;
    std::optional<ViewState::Snapshot> snapshot;
    {
        // Only shared texts and small values are taken here; the handler waits for no more.
        const std::lock_guard<std::mutex> lock(m_mutex);
        // The queue and the snapshot are taken under one lock: a message broadcast before is in
        // the snapshot's state, one broadcast after is in the queue, and none falls between.
        queue = m_pages.join();
        if (!queue)
            return std::nullopt;
        snapshot = m_state.snapshot(Clock::now());
    }
    // Making the text from the snapshot is left until the lock is released, so a large state does
    // not hold up the plugin's handler.
    return Page{std::move(queue), std::make_shared<const std::string>(event("state", snapshot->text()))};
}

void ViewHub::leave(const std::shared_ptr<PageQueue>& queue)
{
    m_pages.leave(queue);
}

void ViewHub::close()
{
    m_pages.closeAll();
}

} // namespace korvalith::tool
