/*
 * Prepares benchmark messages that can be sent many times and recognised when they arrive.
 * Construction does the expensive part once: it swaps the source id, finds the top-level caption
 * by trial parsing and puts a fixed-length marker in its place. After that, stamp() only
 * overwrites digits at the remembered offset, so the text keeps its length and the JSON around the
 * marker is untouched. readMarker() decodes the same layout, and both sides rely on the tag and
 * digit widths declared in the header.
 */
#include "bench_message.h"

#include <cstdio>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include <protocol/zeromq_filter.h>

#include <tools/korvalith/appliance/appliance_messages.h>

namespace korvalith::bench {

namespace {

constexpr std::string_view kSourcePrefix = nx::vms_server_plugins::analytics::sample::kZeromqFilterStart;
// A UUID without braces: 32 hexadecimal digits and 4 hyphens.
constexpr std::size_t kBareIdLength = 36;
constexpr std::string_view kCaptionKey = R"("caption")";

// Fills the field from the right and pads with zeros: value 42 in width 8 becomes 00000042. Digits
// that do not fit are dropped from the left, so a run has to stay within kLastRun to keep its
// identity.
void writeDigits(char* out, std::size_t width, std::uint32_t value)
{
    for (std::size_t i = width; i-- > 0; value /= 10)
        out[i] = char('0' + value % 10);
}

std::optional<std::uint32_t> readDigits(std::string_view text)
{
    // There is no overflow check because the callers pass at most eight digits, and 99999999 fits
    // in 32 bits.
    std::uint32_t value = 0;
    for (const char c: text)
    {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + std::uint32_t(c - '0');
    }
    return value;
}

std::size_t skipBlanks(std::string_view text, std::size_t at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n'
        || text[at] == '\r'))
    {
        ++at;
    }
    return at;
}

/** End of the JSON string that starts at the quote `at`, past its closing quote; npos if none. */
std::size_t endOfString(std::string_view text, std::size_t at)
{
    for (std::size_t i = at + 1; i < text.size(); ++i)
    {
        // An escaped character is skipped with its backslash, so the quote in \" does not end the
        // string.
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return std::string_view::npos;
}

std::string markerText(Marker marker)
{
    std::string text(kMarkerLength, '0');
    text.replace(0, kMarkerTag.size(), kMarkerTag);
    writeDigits(text.data() + kMarkerTag.size(), kRunDigits, std::uint32_t(marker.run));
    writeDigits(text.data() + kMarkerTag.size() + kRunDigits, kSeqDigits, marker.seq);
    return text;
}

} // namespace

std::optional<Marker> readMarker(std::string_view text)
{
    // The length check comes first, so both digit fields below are complete. Text after the marker
    // is ignored.
    if (text.size() < kMarkerLength || text.substr(0, kMarkerTag.size()) != kMarkerTag)
        return std::nullopt;
    const auto run = readDigits(text.substr(kMarkerTag.size(), kRunDigits));
    const auto seq = readDigits(text.substr(kMarkerTag.size() + kRunDigits, kSeqDigits));
    if (!run || !seq)
        return std::nullopt;
    return Marker{int(*run), *seq};
}

std::string cameraId(int index)
{
    char id[40];
    // Index 1 gives {5EED0001-BE4C-4C0A-9E11-000000000001}: 38 characters and the terminator,
    // which fit in the buffer.
    std::snprintf(id, sizeof(id), "{%08X-BE4C-4C0A-9E11-%012X}", 0x5EED0000u + unsigned(index),
        unsigned(index));
    return id;
}

StampedMessage::StampedMessage(std::string_view sample, std::string_view cameraId):
    StampedMessage(sample, cameraId, /*captionRequired*/ true)
{
}

StampedMessage StampedMessage::markedIfCaptioned(std::string_view sample,
    std::string_view cameraId)
{
    return StampedMessage(sample, cameraId, /*captionRequired*/ false);
}

StampedMessage::StampedMessage(std::string_view sample, std::string_view cameraId,
    bool captionRequired)
    :
    m_text(sample)
{
    const std::string bareId = tool::sourceIdOf(cameraId);
    // These checks make the fixed-width replacement below valid. The size is tested before the
    // closing quote is indexed, and the new id must be as long as the old one so that later
    // offsets are the same for every camera.
    if (m_text.compare(0, kSourcePrefix.size(), kSourcePrefix) != 0
        || m_text.size() < kSourcePrefix.size() + kBareIdLength + 1
        || m_text[kSourcePrefix.size() + kBareIdLength] != '"'
        || bareId.size() != kBareIdLength)
    {
        throw std::invalid_argument("the sample does not start with " + std::string(kSourcePrefix)
            + "<36-character id>\"");
    }
    m_text.replace(kSourcePrefix.size(), kBareIdLength, bareId);

    // The caption member may be spelt anywhere in the text; the top-level one is the one whose
    // replacement shows up in the parsed top-level object.
    const std::string placeholder = markerText({kLastRun, 0});
    for (std::size_t key = m_text.find(kCaptionKey); key != std::string::npos;
        key = m_text.find(kCaptionKey, key + 1))
    {
        std::size_t at = skipBlanks(m_text, key + kCaptionKey.size());
        if (at >= m_text.size() || m_text[at] != ':')
            continue;
        at = skipBlanks(m_text, at + 1);
        if (at >= m_text.size() || m_text[at] != '"')
            continue;
        const std::size_t end = endOfString(m_text, at);
        if (end == std::string::npos)
            continue;

        // Each attempt edits a copy, so a nested caption that turns out to be the wrong one leaves
        // m_text intact for the next search.
        std::string candidate = m_text;
        // The opening quote is at `at` and `end` lies past the closing one. For "abc" at 10, end
        // is 15, and the 3 characters from 11 on are replaced.
        candidate.replace(at + 1, end - at - 2, placeholder);
        const auto parsed = nlohmann::json::parse(candidate, nullptr, /*allow_exceptions*/ false);
        // Text that does not parse yields a discarded value, which is not an object; end() then
        // stands for "no caption" in both cases.
        const auto caption = parsed.is_object() ? parsed.find("caption") : parsed.end();
        if (caption != parsed.end() && caption->is_string()
            && caption->get_ref<const std::string&>() == placeholder)
        {
            m_text = std::move(candidate);
            m_markerOffset = at + 1;
            return;
        }
    }
    // Without the requirement, the offset stays at kUnmarked and stamp() leaves the message alone.
    if (captionRequired)
        throw std::invalid_argument("the sample has no top-level caption text");
}

void StampedMessage::stamp(Marker marker)
{
    if (!marked())
        return;
    // The tag was written at construction, so just the ten digits after it change.
    char* out = m_text.data() + m_markerOffset + kMarkerTag.size();
    writeDigits(out, kRunDigits, std::uint32_t(marker.run));
    writeDigits(out + kRunDigits, kSeqDigits, marker.seq);
}

} // namespace korvalith::bench
