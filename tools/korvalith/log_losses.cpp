/*
 * Finds in the plugin's log the lines that tell of an exception and turns each into a Loss: where
 * it happened, in which operation, and why. Loss::lost() then says in words what output went
 * missing.
 */
#include "log_losses.h"

#include <fstream>
#include <string_view>

namespace korvalith::tool {

namespace {

constexpr std::string_view kExceptionLabel = " exception: ";
constexpr std::string_view kPrefixEnd = "] ";
constexpr std::string_view kDevicePrefix = "[device_{";
constexpr std::string_view kEnginePrefix = "[engine";
constexpr std::string_view kIdEnd = "..";

struct LostByOperation
{
    std::string_view operation;
    std::string_view lost;
};

constexpr LostByOperation kLostByOperation[] = {
    {"generateEventMetadataPacket", "event packet (and its counter object)"},
    {"generateObjectMetadataPacket", "object packet of the event"},
    {"generateObjectMetadataPacket_only", "object packet of the meta message"},
    {"threadFuncZeromqProcess", "rest of the message"},
    {"threadFuncZeromqLoop", "relayed message"},
};

// "[device_{cam1.." gives "cam1", and a prefix that starts with "[engine" gives "engine". Any
// other prefix is returned whole, so that its origin is not lost.
std::string sourceOf(std::string_view prefix)
{
    if (prefix.substr(0, kDevicePrefix.size()) == kDevicePrefix)
    {
        prefix.remove_prefix(kDevicePrefix.size());
        return std::string(prefix.substr(0, prefix.find(kIdEnd)));
    }
    if (prefix.substr(0, kEnginePrefix.size()) == kEnginePrefix)
        return "engine";
    return std::string(prefix);
}

} // namespace

std::string Loss::lost() const
{
    for (const auto& entry: kLostByOperation)
    {
        // Compares whole names, so an operation ending in "_only" does not match the entry without
        // it.
        if (entry.operation == operation)
            return std::string(entry.lost);
    }
    return "output of " + operation;
}

std::vector<Loss> lossesInLog(const std::vector<std::string>& lines)
{
    std::vector<Loss> losses;
    for (const std::string& line: lines)
    {
        const auto label = line.find(kExceptionLabel);
        const auto prefixEnd = line.find(kPrefixEnd);
        // A "] " found only after the label belongs to the exception text, not to a prefix.
        if (label == std::string::npos || prefixEnd == std::string::npos || prefixEnd > label)
            continue;
        const auto operationBegin = prefixEnd + kPrefixEnd.size();
        // "[engine] threadFuncZeromqLoop exception: timeout" gives source "engine", operation
        // "threadFuncZeromqLoop" and reason "timeout".
        losses.push_back({
            sourceOf(std::string_view(line).substr(0, prefixEnd)),
            line.substr(operationBegin, label - operationBegin),
            line.substr(label + kExceptionLabel.size()),
        });
    }
    return losses;
}

std::vector<std::string> readLogLines(const std::string& path)
{
    // A file that cannot be opened gives an empty list, the same as an empty log.
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

} // namespace korvalith::tool
