/*
 * Judges from a message's first bytes which camera it is for. check() parts messages by the fixed
 * start: after it the id is looked up exactly, then among the remembered ids, then in folded form;
 * without it the member is searched for near the front. setCameraIds() must come first, or no
 * message is served. check() changes the remembered ids and the near miss without a lock, so calls
 * on one object must not overlap.
 */
#include "camera_id_check.h"

#include <algorithm>
#include <cstdio>

#include "zeromq_filter.h"

namespace nx::vms_server_plugins::analytics::sample {

namespace {

// The quotes are part of the search, so a member named "old_src_uuid" does not match.
constexpr std::string_view kMemberName = R"("src_uuid")";

/** What some editors and encoders put before a UTF-8 text, and JSON does not allow. */
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/** The id without braces and blanks. */
std::string bare(std::string_view id)
{
    std::string text;
    for (const char c: id)
    {
        if (c != '{' && c != '}' && !isBlank(c))
            text += c;
    }
    return text;
}

/** The id in lower case, without braces and blanks: what a near miss has in common with the camera's. */
std::string folded(std::string_view id)
{
    std::string text = bare(id);
    std::transform(text.begin(), text.end(), text.begin(), lower);
    return text;
}

/** How the id differs from the camera's, which it nearly names; where it stands is the caller's. */
NearMiss nearMissOf(std::string_view id, const std::string& cameraId)
{
    NearMiss nearMiss;
    nearMiss.braces = id.find_first_of("{}") != std::string_view::npos;
    nearMiss.blanks = std::any_of(id.begin(), id.end(), isBlank);
    // Compared without braces and blanks: for the camera "ab", "{ab}" differs in braces only,
    // "{AB}" in letter case too.
    nearMiss.letterCase = bare(id) != cameraId;
    nearMiss.sentId = shownBytes(id);
    nearMiss.cameraId = cameraId;
    return nearMiss;
}

std::size_t skipBlanks(std::string_view text, std::size_t at)
{
    while (at < text.size() && isBlank(text[at]))
        ++at;
    return at;
}

/** The id of a quoted text that starts at `at` and ends within the text, if it does. */
bool quotedAt(std::string_view text, std::size_t at, std::string_view& id)
{
    if (at >= text.size() || text[at] != '"')
        return false;
    // False as well when the text was cut off before the closing quote.
    const auto end = text.find('"', at + 1);
    if (end == std::string_view::npos)
        return false;
    id = text.substr(at + 1, end - at - 1);
    return true;
}

} // namespace

std::string shownBytes(std::string_view bytes)
{
    std::string text;
    for (const char c: bytes)
    {
        if (c >= 0x20 && c < 0x7F)
        {
            text += c;
            continue;
        }
        char escaped[8];
        // Without the cast a negative char would be widened and 0xEF printed as \xFFFFFFEF, too
        // long for the buffer.
        std::snprintf(escaped, sizeof(escaped), "\\x%02X", static_cast<unsigned char>(c));
        text += escaped;
    }
    return text;
}

std::string bytesBeforeBrace(std::string_view message)
{
    const auto brace = message.find('{');
    // Also covers a brace at position 0, so `before` has at least one byte below.
    if (brace == std::string_view::npos || skipBlanks(message, 0) == brace)
        return {};
    const std::string_view before = message.substr(0, brace);
    const std::string what = before == kByteOrderMark ? "a byte-order mark"
        : before.size() == 1 ? "1 byte"
        : std::to_string(before.size()) + " bytes";
    return what + " " + (before == kByteOrderMark ? shownBytes(before) : "\"" + shownBytes(before) + "\"")
        + " before the {";
}

std::string NearMiss::differences() const
{
    std::string text = bytesBefore;
    const auto add = [&text](bool differs, const char* words)
    {
        if (!differs)
            return;
        if (!text.empty())
            text += ", ";
        text += words;
    };
    add(letterCase, "another letter case");
    add(braces, "braces");
    add(blanks, "blanks");
    add(notFirstMember, "src_uuid not the first member");
    return text;
}

void CameraIdCheck::setCameraIds(std::vector<std::string> cameraIds)
{
    // std::unique drops only neighbouring duplicates, and check() searches this list by halves;
    // both need the order.
    std::sort(cameraIds.begin(), cameraIds.end());
    cameraIds.erase(std::unique(cameraIds.begin(), cameraIds.end()), cameraIds.end());
    m_cameraIds = std::move(cameraIds);
    m_folded.clear();
    // The index refers to the sorted list, so this must follow the sorting and the removal of
    // duplicates.
    for (std::size_t i = 0; i < m_cameraIds.size(); ++i)
        m_folded.emplace_back(folded(m_cameraIds[i]), i);
    std::sort(m_folded.begin(), m_folded.end());
    // What was said of an id may no longer hold.
    m_remembered.clear();
    // The pointer may have led into m_remembered, which is now empty.
    m_nearMiss = &m_lastNearMiss;
}

CameraIdCheck::Verdict CameraIdCheck::check(std::string_view message)
{
    // An id must also close within this length, else quotedAt() fails below.
    const std::string_view start = message.substr(0, kZeromqFilterMaxLength);
    if (start.substr(0, kZeromqFilterStart.size()) != kZeromqFilterStart)
        return checkOtherStart(message.substr(0, kScannedBytes));

    std::string_view id;
    // The search begins at the last character of the fixed start, which has to be the id's opening
    // quote.
    if (!quotedAt(start, kZeromqFilterStart.size() - 1, id))
        return Verdict::otherCamera; //< No camera's filter is that long.
    if (std::binary_search(m_cameraIds.begin(), m_cameraIds.end(), id))
        return Verdict::served;
    return checkUnknownId(id);
}

CameraIdCheck::Verdict CameraIdCheck::checkUnknownId(std::string_view id)
{
    for (const Remembered& remembered: m_remembered)
    {
        if (remembered.id == id)
        {
            m_nearMiss = &remembered.nearMiss;
            return remembered.verdict;
        }
    }

    NearMiss nearMiss;
    Verdict verdict = Verdict::otherCamera;
    // The costly step, folding the id, is reached only when the id is not remembered.
    if (const std::string* cameraId = nearlyNamed(id))
    {
        verdict = Verdict::nearMiss;
        nearMiss = nearMissOf(id, *cameraId);
    }

    // When the list is full nothing is evicted: later unknown ids are folded anew each time, and
    // their near miss lives in m_lastNearMiss.
    if (m_remembered.size() < kMaxRememberedIds)
    {
        m_remembered.push_back({std::string(id), verdict, std::move(nearMiss)});
        // Taken after the push_back, which may move the entries to new memory.
        m_nearMiss = &m_remembered.back().nearMiss;
    }
    else
    {
        m_lastNearMiss = std::move(nearMiss);
        m_nearMiss = &m_lastNearMiss;
    }
    return verdict;
}

CameraIdCheck::Verdict CameraIdCheck::checkOtherStart(std::string_view message)
{
    // An id in this branch may match a camera exactly; the verdict is still nearMiss, because the
    // start is off. Nothing is remembered here, so each such message is scanned again.
    const auto member = message.find(kMemberName);
    if (member == std::string_view::npos)
        return Verdict::noCamera;
    std::string_view id;
    const auto colon = skipBlanks(message, member + kMemberName.size());
    if (colon >= message.size() || message[colon] != ':' || !quotedAt(message, skipBlanks(message, colon + 1), id))
        return Verdict::noCamera;
    const std::string* cameraId = nearlyNamed(id);
    if (!cameraId)
        return Verdict::noCamera;

    // An opening brace right before the member, whatever bytes come before the brace: it is the
    // first member, and the start differs in those bytes or in blanks.
    const auto brace = message.find('{');
    // Without a brace find() gives npos, which is not below `member`, so the addition is never
    // made on it.
    const bool first = brace < member && skipBlanks(message, brace + 1) == member;

    // Replaces the whole record, so no flag of an earlier message stays set.
    m_lastNearMiss = nearMissOf(id, *cameraId);
    m_lastNearMiss.notFirstMember = !first;
    m_lastNearMiss.bytesBefore = brace < member ? bytesBeforeBrace(message) : std::string();
    // An empty bytesBefore with the brace past position 0 means that only blanks stand before it.
    const bool blanksBefore = brace < member && brace > 0 && m_lastNearMiss.bytesBefore.empty();
    // Catches blanks inside the start, as in { "src_uuid" with a blank after the brace.
    const bool blanksInStart = first && message.substr(brace, kZeromqFilterStart.size()) != kZeromqFilterStart;
    m_lastNearMiss.blanks = m_lastNearMiss.blanks || blanksBefore || blanksInStart;
    m_nearMiss = &m_lastNearMiss;
    return Verdict::nearMiss;
}

const std::string* CameraIdCheck::nearlyNamed(std::string_view id) const
{
    const std::string key = folded(id);
    // Finds the first entry not below the key, which may be another id, hence the comparison that
    // follows. "{AB-1}" folds to "ab-1" and finds the camera "ab-1"; "{}" folds to nothing and
    // names no camera.
    const auto found = std::lower_bound(m_folded.begin(), m_folded.end(), key,
        [](const auto& entry, const std::string& k) { return entry.first < k; });
    if (found == m_folded.end() || found->first != key || key.empty())
        return nullptr;
    // Points into m_cameraIds, so it holds until the next setCameraIds().
    return &m_cameraIds[found->second];
}

} // namespace nx::vms_server_plugins::analytics::sample
