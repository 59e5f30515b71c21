#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nx::vms_server_plugins::analytics::sample {

/** Bytes of a message as a diagnostic event may show them: those outside printable ASCII as \xNN. */
std::string shownBytes(std::string_view bytes);

/**
 * The bytes that stand before a message's opening brace, in words: "a byte-order mark
 * \xEF\xBB\xBF before the {" or "2 bytes "\x00x" before the {". Empty when the message begins
 * with its brace, has nothing but blanks before it (those are blanks, a reason of their own), or
 * has no brace at all.
 */
std::string bytesBeforeBrace(std::string_view message);

/** How a message's camera id differs from the one of the engine's cameras that it nearly names. */
struct NearMiss
{
    bool letterCase = false; //< another letter case
    bool braces = false; //< the id in braces, as the server writes it
    bool blanks = false; //< blanks in the id or around the member
    bool notFirstMember = false; //< `src_uuid` after another member
    std::string bytesBefore; //< bytesBeforeBrace() of the message: a byte-order mark, say

    std::string sentId; //< as the message has it, bytes outside printable ASCII as \xNN
    std::string cameraId; //< as the camera's messages must have it

    /** Whether the message names the camera's id exactly, and only its start is off. */
    bool exactId() const { return sentId == cameraId; }

    /** The differences in words: "another letter case, braces"; the bytes before the brace first. */
    std::string differences() const;
};

/**
 * What the start of one message says about the camera it is for, as far as one engine is
 * concerned: whether one of its cameras takes it, whether it is for a camera that the engine does
 * not have (the appliance feeds several servers), whether it nearly names one of the engine's
 * cameras, or whether no camera can take it at all because it does not begin with the fixed start.
 *
 * Reads only the first bytes of the message, never parses it: a message that a camera takes
 * costs a comparison of the fixed start and a binary search of the ids. The ids that it names
 * and that no camera has are remembered, up to kMaxRememberedIds of them, so that the traffic of
 * other servers' cameras costs a search of those too.
 */
class CameraIdCheck
{
public:
    enum class Verdict { served, otherCamera, nearMiss, noCamera };

    /** Distinct ids that no camera has, remembered with their verdict. */
    static constexpr std::size_t kMaxRememberedIds = 64;

    /** How far into a message that does not begin with the fixed start the id is looked for. */
    static constexpr std::size_t kScannedBytes = 256;

    /**
     * The ids of the engine's cameras, as their messages have them (their filters' ids), in any
     * order and any of them more than once.
     */
    void setCameraIds(std::vector<std::string> cameraIds);

    Verdict check(std::string_view message);

    /** For a nearMiss verdict: how; valid until the next call. */
    const NearMiss& nearMiss() const { return *m_nearMiss; }

private:
    struct Remembered
    {
        std::string id;
        Verdict verdict;
        NearMiss nearMiss;
    };

    /** The verdict on an id that follows the fixed start and that no camera has. */
    Verdict checkUnknownId(std::string_view id);

    /** The verdict on a message that does not begin with the fixed start. */
    Verdict checkOtherStart(std::string_view message);

    /** The camera whose id differs from this one only in case, braces and blanks, if any. */
    const std::string* nearlyNamed(std::string_view id) const;

    std::vector<std::string> m_cameraIds; //< sorted
    std::vector<std::pair<std::string, std::size_t>> m_folded; //< folded id, index of the camera id; sorted
    std::vector<Remembered> m_remembered;
    NearMiss m_lastNearMiss;
    const NearMiss* m_nearMiss = &m_lastNearMiss;
};

} // namespace nx::vms_server_plugins::analytics::sample
