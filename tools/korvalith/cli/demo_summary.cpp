#include "demo_summary.h"

#include <algorithm>
#include <iomanip>
#include <numeric>
#include <ostream>
#include <utility>

#include <protocol/diagnostic_captions.h>

#include <tools/korvalith/common/camera_id.h>
#include <tools/korvalith/common/english_counts.h>
#include <tools/korvalith/host/packet_printer.h>

namespace korvalith::tool {

using nlohmann::json;

namespace {

namespace sample = nx::vms_server_plugins::analytics::sample;

constexpr const char* kOtherColumn = "other";
constexpr const char* kTotalColumn = "total";
constexpr int kLabelWidth = 30;
constexpr int kColumnWidth = 10;
constexpr const char* kItemIndent = "  ";
/** Beneath a diagnostic event's caption. */
constexpr std::size_t kNoteIndent = 20;

/** The count that a notice's description begins with ("3 packets of ..."); 0 when there is none. */
std::size_t leadingCount(const std::string& description)
{
    std::size_t count = 0;
    for (const char c: description)
    {
        if (c < '0' || c > '9')
            break;
        count = count * 10 + static_cast<std::size_t>(c - '0');
    }
    return count;
}

std::size_t total(const std::map<std::string, std::size_t>& counts)
{
    // The std::size_t{0} start value fixes the type of the running sum; a plain 0 would add up in
    // int.
    return std::accumulate(counts.begin(), counts.end(), std::size_t{0},
        [](std::size_t sum, const auto& entry) { return sum + entry.second; });
}

std::string itemTypeId(const json& item)
{
    const auto typeId = item.find("typeId");
    return typeId != item.end() && typeId->is_string() ? typeId->get<std::string>() : std::string("?");
}

} // namespace

DemoSummary::DemoSummary(std::vector<std::string> cameraIds, TypeNames names):
    m_cameraIds(std::move(cameraIds)), m_names(std::move(names))
{
}

// Reads the id by position, without parsing the JSON: it must follow kSourceIdPrefix at the very
// start and ends at the next quote. A message that is too short, starts differently or names an
// unknown id counts as "other". The configured ids lose their braces before the exact comparison.
std::string DemoSummary::columnOfMessage(std::string_view message) const
{
    if (message.substr(0, kSourceIdPrefix.size()) != kSourceIdPrefix)
        return kOtherColumn;
    message.remove_prefix(kSourceIdPrefix.size());
    const std::string_view sourceId = message.substr(0, message.find('"'));
    for (const auto& cameraId: m_cameraIds)
    {
        if (cameraIdWithoutBraces(cameraId) == sourceId)
            return cameraLabel(cameraId);
    }
    return kOtherColumn;
}

void DemoSummary::add(Rows& rows, const std::string& label, const std::string& column)
{
    auto row = std::find_if(rows.begin(), rows.end(), [&label](const auto& r) { return r.first == label; });
    // A new label goes to the end, so rows keep the order of first appearance. insert() returns a
    // fresh iterator, which stays valid when the vector has to grow.
    if (row == rows.end())
        row = rows.insert(rows.end(), {label, {}});
    ++row->second[column];
}

void DemoSummary::messageSent(std::string_view message)
{
    ++m_sent[columnOfMessage(message)];
}

void DemoSummary::packet(const json& packet)
{
    const std::string column = cameraLabel(packet.value("device", std::string()));
    const std::string kind = packet.value("packet", std::string("other"));
    // The packet row counts once per packet and the item rows once per item: an event packet with
    // three items adds 1 to "event packets" and 3 over its indented rows. A packet without an
    // items array still counts as a packet.
    add(m_packetRows, kind + " packets", column);
    const auto items = packet.find("items");
    if (items == packet.end() || !items->is_array())
        return;
    for (const auto& item: *items)
    {
        add(m_packetRows, std::string(kItemIndent) + (kind == "event" ? "event: " : "object: ")
            + m_names.nameOf(itemTypeId(item)), column);
    }
}

std::size_t DemoSummary::packetsReceived() const
{
    std::size_t packets = 0;
    for (const auto& [label, counts]: m_packetRows)
    {
        // Item rows are skipped, as their packets are already counted in the unindented row of
        // their kind.
        if (label.rfind(kItemIndent, 0) != 0)
            packets += total(counts);
    }
    return packets;
}

void DemoSummary::print(std::ostream& out, const std::vector<Loss>& losses, const std::string& logPath) const
{
    std::vector<std::string> columns;
    for (const auto& cameraId: m_cameraIds)
        columns.push_back(cameraLabel(cameraId));
    // The column appears only when a sent message fell into it, so a run with known cameras alone
    // shows no empty column.
    if (m_sent.count(kOtherColumn) != 0)
        columns.push_back(kOtherColumn);

    Rows rows = {{"messages sent", m_sent}};
    // Event rows first, then object rows, each kind followed by its items.
    Rows packetRows = m_packetRows;
    std::stable_sort(packetRows.begin(), packetRows.end(),
        [](const auto& a, const auto& b)
        {
            // Ranks "event packets" 0, an indented "event: " row 1, "object packets" 2 and an
            // indented "object: " row 3. The stable sort keeps first-seen order among rows of
            // equal rank.
            const auto rank = [](const std::string& label)
            {
                const bool item = label.rfind(kItemIndent, 0) == 0;
                const bool event = label.find("event") != std::string::npos;
                return (event ? 0 : 2) + (item ? 1 : 0);
            };
            return rank(a.first) < rank(b.first);
        });
    rows.insert(rows.end(), packetRows.begin(), packetRows.end());
    CountsByColumn lossCounts;
    // Several losses may share a source, so they are added up. A source lines up with a camera
    // column only when its text equals that camera's label.
    for (const auto& loss: losses)
        lossCounts[loss.source] += loss.count();
    rows.push_back({"losses", lossCounts});

    out << "\nSummary\n" << std::left << std::setw(kLabelWidth) << "";
    for (const auto& column: columns)
        out << std::right << std::setw(kColumnWidth) << column;
    out << std::right << std::setw(kColumnWidth) << kTotalColumn << '\n';
    for (const auto& [label, counts]: rows)
    {
        out << std::left << std::setw(kLabelWidth) << label << std::right;
        for (const auto& column: columns)
        {
            const auto count = counts.find(column);
            out << std::setw(kColumnWidth) << (count == counts.end() ? 0 : count->second);
        }
        // The total runs over the whole row, including counts whose key has no column, so it can
        // exceed the sum of the figures shown.
        out << std::setw(kColumnWidth) << total(counts) << '\n';
    }

    if (losses.empty())
    {
        out << "\nNo losses: the plugin logged no \" exception: \" line (" << logPath << ").\n";
        return;
    }
    out << "\nLosses, from the plugin's \" exception: \" lines in " << logPath << ":\n";
    for (const auto& loss: losses)
    {
        // Such an entry stands for a number of losses without their own lines, so it has a count
        // to show but no operation or reason.
        if (loss.linesLeftOut != 0)
            out << "  " << loss.source << "  lost " << loss.linesLeftOut << " more, whose \" exception: \" lines were left out\n";
        else
            out << "  " << loss.source << "  lost the " << loss.lost() << ": " << loss.operation << ": " << loss.reason << '\n';
    }
    out << std::flush;
}

void printDiagnostics(std::ostream& out, const std::vector<json>& diagnostics, const std::vector<Loss>& losses,
    std::size_t otherCameraMessages)
{
    std::map<std::string, std::size_t> lossesBySource;
    for (const auto& loss: losses)
        lossesBySource[loss.source] += loss.count();
    // A camera's notices stand for the losses since the one before: they add up to the total so far.
    std::map<std::string, std::size_t> noticedBySource;

    if (diagnostics.empty())
        out << "\nNo diagnostic events: the plugin had nothing to tell the server's users.\n";
    else
        out << "\nDiagnostic events, as the server shows them to its users:\n";
    for (const auto& event: diagnostics)
    {
        const std::string source = event.contains("device") ? cameraLabel(event.value("device", "")) : "engine";
        out << "  " << std::left << std::setw(10) << source << std::setw(8) << event.value("diagnostic", "")
            << std::right << event.value("caption", "") << ": " << event.value("description", "") << '\n';
        if (event.contains("device") && event.value("caption", "") == sample::kPacketsLostCaption)
        {
            auto& noticed = noticedBySource[source];
            noticed += leadingCount(event.value("description", ""));
            out << std::string(kNoteIndent, ' ') << "the server was told of " << noticed << " of the "
                << counted(lossesBySource[source], "loss", "losses") << " of " << source
                << " so far: it hears of them at most once a minute\n";
        }
    }
    if (otherCameraMessages != 0)
    {
        out << "\n" << counted(otherCameraMessages, "message") << " for cameras of other servers: no event, only the "
            "engine's count in the log.\n";
    }
    out << std::flush;
}

} // namespace korvalith::tool
