/*
 * Finds the benchmark messages by handling each candidate line and judging what came out, together
 * with the members of its JSON. For each non-empty line selectMessages asks kindOf for a kind, and
 * the first line of a kind takes that kind's slot. The result follows the order of the kinds, not
 * that of the files.
 */
#include "sample_selection.h"

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>


#include "bench_camera.h"

namespace korvalith::bench {

namespace {

using nlohmann::json;

constexpr std::size_t kMetaAnnotations = 8;
constexpr const char* kObjectOperation = "generateObjectMetadataPacket exception";

// Gives null for a path that is missing, so callers need no check of each level. The reference
// points into `value` or to the static null, so `value` must outlive it.
const json& at(const json& value, const char* pointer)
{
    static const json null;
    const json::json_pointer path(pointer);
    return value.contains(path) ? value.at(path) : null;
}

// A member that is null counts as absent. The member may be in any entry, so a plate and a face
// can come from different objects.
bool anyEntryHas(const json& list, const char* member)
{
    if (!list.is_array())
        return false;
    for (const auto& entry: list)
    {
        if (entry.is_object() && entry.contains(member) && !entry.at(member).is_null())
            return true;
    }
    return false;
}

std::optional<std::string> kindOf(const std::string& text)
{
    // Invalid JSON gives a discarded value instead of an exception; that is no object, so the line
    // is passed over.
    const json message = json::parse(text, nullptr, /*allow_exceptions*/ false);
    if (!message.is_object())
        return std::nullopt;

    // A new camera for each line, so that the counts below tell of this message alone.
    BenchCamera camera;
    camera.handle(text);

    if (message.contains("event") && !message.contains("meta"))
    {
        const json& objects = at(message, "/event/object_list");
        // Two object packets: the counter's and that of the objects.
        if (camera.lines() == 0 && camera.eventPackets() == 1 && camera.objectPackets() == 2
            && !at(message, "/event/counter/value/0").is_null()
            && anyEntryHas(objects, "lp_text") && anyEntryHas(objects, "face"))
        {
            return kEventKind;
        }
        // The event packet came through, and the single log line names the object translation as
        // what failed.
        if (camera.lines() == 1 && camera.eventPackets() == 1
            && camera.lastLine().find(kObjectOperation) != std::string::npos)
        {
            return kEventObjectErrorKind;
        }
    }
    if (message.contains("meta") && !message.contains("event"))
    {
        const json& annotations = at(message, "/meta/metadata/annotations");
        if (camera.lines() == 0 && camera.objectPackets() == 1 && annotations.is_array()
            && annotations.size() == kMetaAnnotations)
        {
            return kMetaKind;
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<SelectedMessage> selectMessages(const std::vector<std::string>& files)
{
    const std::vector<std::string> kinds{kEventKind, kMetaKind, kEventObjectErrorKind};
    std::vector<std::optional<SelectedMessage>> chosen(kinds.size());

    for (const auto& path: files)
    {
        std::ifstream file(path);
        std::string line;
        // Blank lines are counted too, so the origin gives the line's true number in its file.
        for (int number = 1; std::getline(file, line); ++number)
        {
            if (line.empty())
                continue;
            const auto kind = kindOf(line);
            // Without a kind the condition fails at once and no slot is touched.
            for (std::size_t i = 0; kind && i < kinds.size(); ++i)
            {
                if (*kind == kinds[i] && !chosen[i])
                    chosen[i] = SelectedMessage{kinds[i], line, path + ":" + std::to_string(number)};
            }
        }
    }

    std::vector<SelectedMessage> selected;
    std::string missing;
    for (std::size_t i = 0; i < kinds.size(); ++i)
    {
        if (chosen[i])
            selected.push_back(*chosen[i]);
        else
            missing += " " + kinds[i];
    }
    // One missing kind fails the whole selection; if only meta is missing, the text is "no message
    // of the kinds: meta".
    if (!missing.empty())
        throw std::runtime_error("no message of the kinds:" + missing);
    return selected;
}

} // namespace korvalith::bench
