#include "handling_checks.h"

#include <cstring>

#include <nlohmann/json.hpp>
#include <nx/sdk/analytics/i_event_metadata_packet.h>
#include <nx/sdk/analytics/i_object_metadata_packet.h>

#include <translation/message_handling.h>

namespace korvalith::test {

namespace {

using namespace nx::sdk;
using namespace nx::sdk::analytics;

constexpr const char* kDumpLabel = " recv_msg: ";

// A line other than the dump: an error's own words and a bounded piece of the message.
constexpr std::size_t kMaxLineBytes = 2048;

// dump() is strict by default and throws type_error on invalid UTF-8; its text is not needed.
bool isUtf8(const std::string& text)
{
    try
    {
        (void) nlohmann::json(text).dump();
        return true;
    }
    catch (const nlohmann::json::type_error&)
    {
        return false;
    }
}

bool isText(const char* text)
{
    // strlen() makes ASan look at every byte up to the terminator.
    return text != nullptr && std::strlen(text) < std::string::npos;
}

void checkItem(const IMetadata& item, std::vector<std::string>& problems)
{
    if (!isText(item.typeId()))
        problems.push_back("an item without a type id");
    for (int i = 0; i < item.attributeCount(); ++i)
    {
        const auto attribute = toPtr(item.attribute(i));
        if (!attribute || !isText(attribute->name()) || !isText(attribute->value()))
            problems.push_back("an attribute without its name or value");
    }
}

// False only says that the packet is not of this kind; bad items go into `problems` and still give
// true.
template<typename Packet>
bool checkItems(IMetadataPacket* packet, std::vector<std::string>& problems)
{
    const auto typed = queryInterfacePtr<Packet>(packet);
    if (!typed)
        return false;
    for (int i = 0; i < typed->count(); ++i)
    {
        const auto item = toPtr(typed->at(i));
        if (!item)
            problems.push_back("a packet with a missing item");
        else
            checkItem(*item, problems);
    }
    return true;
}

} // namespace

std::vector<std::string> handlingProblems(const RecordingCamera& camera)
{
    std::vector<std::string> problems;
    for (const auto& packet: camera.pushed)
    {
        if (packet->timestampUs() != RecordingCamera::kFrameTimeUs)
            problems.push_back("a packet without the video time");
        // The object kind is tried only when the event kind does not fit, so a packet's items are
        // checked once.
        if (!checkItems<IEventMetadataPacket>(packet.get(), problems)
            && !checkItems<IObjectMetadataPacket>(packet.get(), problems))
        {
            problems.push_back("a packet that is neither an event nor an object packet");
        }
    }
    for (const std::string& line: camera.lines)
    {
        // The dump is exempt from the three checks below.
        if (line.find(kDumpLabel) != std::string::npos)
            continue;
        if (line.find('\n') != std::string::npos)
            problems.push_back("a line that goes on over further lines: " + line.substr(0, 200));
        // 2048 bytes pass and 2049 do not; the excerpt of 200 bytes keeps a failure message short.
        if (line.size() > kMaxLineBytes)
            problems.push_back("a line of " + std::to_string(line.size()) + " bytes: " + line.substr(0, 200));
        if (!isUtf8(line))
            problems.push_back("a line that is not valid UTF-8");
    }
    return problems;
}

void handleInput(const std::string& input, RecordingCamera& camera)
{
    if (input.empty())
        return;
    const auto flags = static_cast<std::uint8_t>(input[0]);
    camera.readings.settings.enableDebugDump = flags & kDebugDump;
    camera.readings.settings.enableMetadata = flags & kMetadata;
    camera.readings.settings.skipNullFaceObject = flags & kSkipNullFace;
    camera.readings.settings.skipNullPlateObject = flags & kSkipNullPlate;
    camera.readings.settings.showCounter = flags & kCounter;
    camera.handle(std::string_view(input).substr(1));
}

void clearRecords(RecordingCamera& camera)
{
    camera.pushed.clear();
    camera.lines.clear();
}

} // namespace korvalith::test
