/*
 * Renders packets given as JSON into aligned text lines for a person to read. print() builds the
 * text in a local string stream, with small helpers for time, box and attributes, and hands it to
 * the shared output in a single insertion. A field of the wrong type makes the JSON library throw
 * before that insertion, so no half packet comes out; missing fields fall back to defaults
 * instead.
 */
#include "packet_printer.h"

#include <cstdint>
#include <ctime>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <utility>

namespace korvalith::tool {

using nlohmann::json;

namespace {

constexpr std::size_t kCameraLabelLength = 8;
constexpr std::size_t kTimeLength = 12; //< HH:MM:SS.mmm
constexpr int kKindWidth = 8;
constexpr int kTypeWidth = 10;
constexpr int kBoxPrecision = 3;
/** Object lines start a little right of the kind column of the head line. */
const std::string kObjectIndent(kCameraLabelLength + 1 + kTimeLength + 1 + 2, ' ');

std::string text(const json& value)
{
    // Strings come out bare, other values as JSON, so a missing field, passed in as a null, shows
    // as null.
    return value.is_string() ? value.get<std::string>() : value.dump();
}

std::string localTime(std::int64_t timestampUs)
{
    const std::time_t seconds = static_cast<std::time_t>(timestampUs / 1000000);
    // Digits below a millisecond are cut, not rounded: 1500999 gives second 1 and 1500999 %
    // 1000000 / 1000 = 500 ms.
    const auto milliseconds = static_cast<int>((timestampUs % 1000000) / 1000);
    std::tm parts{};
#if defined(_WIN32)
    localtime_s(&parts, &seconds);
#else
    localtime_r(&seconds, &parts);
#endif
    std::ostringstream out;
    out << std::put_time(&parts, "%H:%M:%S") << '.' << std::setw(3) << std::setfill('0') << milliseconds;
    return out.str();
}

void printAttributes(std::ostream& out, const json& attributes)
{
    for (const auto& attribute: attributes)
        out << "  " << text(attribute.value("name", json())) << "=\"" << text(attribute.value("value", json())) << '"';
}

void printBox(std::ostream& out, const json& box)
{
    out << std::fixed << std::setprecision(kBoxPrecision)
        << "box x " << box.value("x", 0.0) << " y " << box.value("y", 0.0)
        << " w " << box.value("width", 0.0) << " h " << box.value("height", 0.0);
    out.unsetf(std::ios::floatfield);
}

} // namespace

std::string cameraLabel(std::string_view deviceId)
{
    // {6A5B4C3D-2E1F... loses its brace and becomes 6A5B4C3D; an id shorter than the limit is kept
    // whole.
    if (!deviceId.empty() && deviceId.front() == '{')
        deviceId.remove_prefix(1);
    return std::string(deviceId.substr(0, kCameraLabelLength));
}

PacketPrinter::PacketPrinter(std::ostream& out, TypeNames names): m_out(out), m_names(std::move(names))
{
}

void PacketPrinter::print(const json& packet)
{
    std::ostringstream out;
    const std::string head = cameraLabel(packet.value("device", std::string())) + " "
        + localTime(packet.value("timestampUs", std::int64_t{0})) + " ";
    const std::string kind = packet.value("packet", std::string());
    // The const operator[] must not be used for an absent key, hence the contains() test; the
    // conditional makes a copy or an empty array, which the reference keeps alive.
    const json& items = packet.contains("items") ? packet["items"] : json::array();

    if (kind == "event")
    {
        // Without items this writes nothing, not even a head line, whereas an object packet then
        // reports 0.
        for (const auto& event: items)
        {
            out << head << std::left << std::setw(kKindWidth) << "event"
                << std::setw(kTypeWidth) << m_names.nameOf(text(event.value("typeId", json()))) << " \""
                << text(event.value("caption", json())) << "\"  (" << text(event.value("description", json()))
                << ")\n";
        }
    }
    else if (kind == "object")
    {
        out << head << std::left << std::setw(kKindWidth) << "objects" << items.size() << '\n';
        for (const auto& object: items)
        {
            out << kObjectIndent << std::left << std::setw(kTypeWidth)
                << m_names.nameOf(text(object.value("typeId", json()))) << " track "
                << text(object.value("trackId", json())) << "  ";
            printBox(out, object.value("boundingBox", json::object()));
            printAttributes(out, object.value("attributes", json::array()));
            out << '\n';
        }
    }
    else
    {
        out << head << std::left << std::setw(kKindWidth) << kind << "(not shown)\n";
    }
    m_out << out.str() << std::flush;
}

} // namespace korvalith::tool
