#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace korvalith::tool {

/**
 * One packet, or the rest of a message, that the plugin could not hand over, as its log tells:
 * every translating step that fails writes one line "<prefix><operation> exception: <reason>".
 * A camera writes a bounded number of those a second; the line "<prefix><operation> exception
 * lines left out: <count>" stands for the others, as one entry with that count.
 */
struct Loss
{
    std::string source; //< "6A5B4C3D" for a device agent (its label), "engine" or the line's prefix
    std::string operation;
    std::string reason;
    std::size_t linesLeftOut = 0; //< for the line that stands for lines left out: their count

    /** How many losses the entry stands for. */
    std::size_t count() const { return linesLeftOut == 0 ? 1 : linesLeftOut; }

    /** What the failed operation did not deliver, in words. */
    std::string lost() const;
};

/** The losses among the lines of a log file, in their order. */
std::vector<Loss> lossesInLog(const std::vector<std::string>& lines);

/** The lines of a file; none if it cannot be read. */
std::vector<std::string> readLogLines(const std::string& path);

} // namespace korvalith::tool
