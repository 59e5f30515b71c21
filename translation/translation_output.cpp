#include "translation_output.h"

#include <iterator>
#include <utility>

namespace nx::vms_server_plugins::analytics::sample {

void TranslationOutput::append(TranslationOutput&& later)
{
    if (packets.empty())
        packets = std::move(later.packets);
    else
        packets.insert(packets.end(), std::make_move_iterator(later.packets.begin()),
            std::make_move_iterator(later.packets.end()));
    if (lines.empty())
        lines = std::move(later.lines);
    else
        lines.insert(lines.end(), std::make_move_iterator(later.lines.begin()),
            std::make_move_iterator(later.lines.end()));
}

void logException(TranslationOutput& output, std::string_view operation, const std::exception& e)
{
    std::string line(operation);
    line += " exception: ";
    line += e.what();
    output.lines.push_back(std::move(line));
}

} // namespace nx::vms_server_plugins::analytics::sample
