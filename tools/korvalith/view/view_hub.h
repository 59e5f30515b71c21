#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <nx/sdk/analytics/i_metadata_packet.h>

#include <tools/korvalith/common/log_losses.h>

#include "view_page_queues.h"
#include "view_state.h"

namespace korvalith::tool {

/**
 * Where `korvalith view` gathers what the pages show, and hands it to them as server-sent events:
 *   event: state    the snapshot of ViewState, first on every page
 *   event: packet   id: SEQUENCE:HANDLER_TIME_MS  data: the packet, as `korvalith host` prints it
 *   event: loss     one loss of the plugin's log
 *   event: engine   the engine's state
 *   event: figures  the figures per camera, once a second
 *   event: diagnostic  a diagnostic event of the engine or a camera, as `korvalith host` prints it
 * The plugin's handler only converts its packet (long texts cut), updates the state and queues the
 * message for every page; no page's slowness reaches it (see PageQueues), and a page that joins
 * takes the state's shared texts under the lock and makes its `state` message outside it.
 */
class ViewHub
{
public:
    using Clock = ViewState::Clock;

    ViewHub(ViewState state, std::size_t queuePerPage, std::size_t queueBytesPerPage, std::size_t maxPages);

    /**
     * The readable names of the manifest's types and the cameras of the host, for the pages that
     * open from now on.
     */
    void describeHost(nlohmann::json typeNames, const std::vector<std::string>& cameraIds);
    /** From the plugin's handler. */
    void packet(const std::string& deviceId, const nx::sdk::analytics::IMetadataPacket& packet);
    /** From the plugin's handlers: the event, as diagnosticToJson() gives it. */
    void diagnostic(const nlohmann::json& diagnosticEvent);
    /** New lines of the plugin's log: losses and the engine's state. */
    void logLines(const std::vector<std::string>& lines);
    /** The figures, to every page. */
    void tick();

    /**
     * A page that opens: its queue, and the state it starts from, which every message queued
     * after it follows. None when too many pages are open.
     */
    struct Page
    {
        std::shared_ptr<PageQueue> queue;
        PageMessage state;
    };
    std::optional<Page> join();
    void leave(const std::shared_ptr<PageQueue>& queue);
    void close();

    /** "event: NAME\ndata: DATA\n\n", with an id line when given. */
    static std::string event(const std::string& name, const std::string& data, const std::string& id = {});

private:
    static std::string dump(const nlohmann::json& value);

    std::mutex m_mutex; //< the state, the sequence and the order of queued messages agree
    ViewState m_state;
    std::uint64_t m_sequence = 0;
    PageQueues m_pages;
};

} // namespace korvalith::tool
