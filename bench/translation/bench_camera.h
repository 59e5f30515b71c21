#pragma once

#include <cstddef>
#include <string>

#include <string_view>

#include <nx/sdk/analytics/i_metadata_packet.h>

#include <translation/camera_tracks.h>

namespace korvalith::bench {

/**
 * A device agent's side of the translation without threads or sockets: settings under which
 * every part of a message is translated (counter on, every annotation taken), a video time,
 * and a push that only counts. Log lines go to the library's log stream, as the agent's do.
 */
class BenchCamera final
{
public:
    BenchCamera();

    /** Handles one message as the subscription loop does, then counts and prints its output. */
    void handle(std::string_view text);

    std::size_t eventPackets() const { return m_eventPackets; }
    std::size_t objectPackets() const { return m_objectPackets; }
    std::size_t lines() const { return m_lines; }
    const std::string& lastLine() const { return m_lastLine; }

private:
    void pushMetadataPacket(const nx::sdk::analytics::IMetadataPacket* packet);
    void printLine(std::string_view text);

    nx::vms_server_plugins::analytics::sample::CameraTracks m_tracks;
    std::string m_printPrefix;
    std::size_t m_eventPackets = 0;
    std::size_t m_objectPackets = 0;
    std::size_t m_lines = 0;
    std::string m_lastLine;
};

} // namespace korvalith::bench
