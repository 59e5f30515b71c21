/*
 * Finds failed translating steps in the plugin's log. Lines are read from a file first, then
 * scanned one by one: the text before the first "] " gives the source, the text up to a label
 * gives the operation, and what follows the label is the reason or a count. Lines without a prefix
 * or a label are passed over. The words for what an operation failed to deliver are looked up
 * later, when a loss is asked for them.
 */
#include "log_losses.h"

#include <cstdlib>
#include <fstream>
#include <string_view>

#include <protocol/log_labels.h>

namespace korvalith::tool {

namespace {

using nx::vms_server_plugins::analytics::sample::kExceptionLabel;
using nx::vms_server_plugins::analytics::sample::kLeftOutExceptionLinesLabel;

constexpr std::string_view kPrefixEnd = "] ";
constexpr std::string_view kDevicePrefix = "[device_{";
constexpr std::string_view kEnginePrefix = "[engine";
constexpr std::string_view kIdEnd = "..";

struct LostByOperation
{
    std::string_view operation;
    std::string_view lost;
};

// Matched by whole name, so the two generateObjectMetadataPacket entries do not shadow each other
// whatever their order.
constexpr LostByOperation kLostByOperation[] = {
    {"generateEventMetadataPacket", "event packet (and its counter object)"},
    {"generateObjectMetadataPacket", "object packet of the event"},
    {"generateObjectMetadataPacket_only", "object packet of the meta message"},
    {"threadFuncZeromqProcess", "rest of the message"},
    {"threadFuncZeromqLoop", "relayed message"},
};

// Takes the prefix without its closing "] ". For "[device_{6A5B4C3D..}" it drops "[device_{" and
// stops before "..", which leaves "6A5B4C3D"; without ".." the whole rest is returned.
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

/** The count of a left-out line, or 0 when the text is no count. */
std::size_t leftOutCount(const std::string& text)
{
    // The digit check comes first because strtoull would also accept leading spaces, a sign, or
    // digits followed by other text.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return static_cast<std::size_t>(std::strtoull(text.c_str(), nullptr, 10));
}

} // namespace

std::string Loss::lost() const
{
    for (const auto& entry: kLostByOperation)
    {
        if (entry.operation == operation)
            return std::string(entry.lost);
    }
    // An operation missing from the table still gets a description made from its own name.
    return "output of " + operation;
}

std::vector<Loss> lossesInLog(const std::vector<std::string>& lines)
{
    std::vector<Loss> losses;
    for (const std::string& line: lines)
    {
        const auto prefixEnd = line.find(kPrefixEnd);
        if (prefixEnd == std::string::npos)
            continue;
        const auto operationBegin = prefixEnd + kPrefixEnd.size();
        // Lambdas, so that the strings are built just for lines that turn out to be losses.
        const auto source = [&] { return sourceOf(std::string_view(line).substr(0, prefixEnd)); };
        const auto operationUpTo = [&](std::size_t end) { return line.substr(operationBegin, end - operationBegin); };

        const auto label = line.find(kExceptionLabel);
        // A label before the prefix end belongs to no operation. Further text that looks like the
        // label stays in the reason, since the first match is taken.
        if (label != std::string::npos && prefixEnd < label)
        {
            losses.push_back({source(), operationUpTo(label), line.substr(label + kExceptionLabel.size())});
            continue;
        }
        const auto leftOut = line.find(kLeftOutExceptionLinesLabel);
        if (leftOut == std::string::npos || prefixEnd > leftOut)
            continue;
        // A zero count must not be stored: linesLeftOut 0 marks an ordinary loss, which
        // Loss::count() takes as one.
        if (const auto count = leftOutCount(line.substr(leftOut + kLeftOutExceptionLinesLabel.size())))
            losses.push_back({source(), operationUpTo(leftOut), "", count});
    }
    return losses;
}

std::vector<std::string> readLogLines(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

} // namespace korvalith::tool
