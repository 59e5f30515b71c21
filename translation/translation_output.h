#pragma once

#include <exception>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <nx/sdk/analytics/i_metadata_packet.h>
#include <nx/sdk/ptr.h>

namespace nx::vms_server_plugins::analytics::sample {

/** One log line of a translation, without the camera's print prefix. */
struct LogLine
{
    /**
     * An exception line tells of a failed operation; a notice, of something of the message that
     * was passed on mended. A camera limits how many of each it writes; a notice counts no loss.
     */
    enum class Kind { plain, exception, notice };

    Kind kind;
    std::string text;
};

/**
 * What the translation of a message gives: the packets in the order in which they go to the
 * server, and the log lines it writes. The one caller that holds the camera's outputs hands them
 * on; the translation itself pushes and prints nothing.
 */
struct TranslationOutput
{
    std::vector<nx::sdk::Ptr<nx::sdk::analytics::IMetadataPacket>> packets;
    std::vector<LogLine> lines;

    /** Appends the packets and lines of a later translation of the same message. */
    void append(TranslationOutput&& later)
    {
        packets.insert(packets.end(), std::make_move_iterator(later.packets.begin()),
            std::make_move_iterator(later.packets.end()));
        lines.insert(lines.end(), std::make_move_iterator(later.lines.begin()),
            std::make_move_iterator(later.lines.end()));
    }
};

/**
 * The one line of a failed operation: its name, " exception: " and the exception's text, of which
 * it quotes a bounded piece of the message (see exceptionTextForLog()).
 */
void logException(TranslationOutput& output, std::string_view operation, const std::exception& e);

} // namespace nx::vms_server_plugins::analytics::sample
