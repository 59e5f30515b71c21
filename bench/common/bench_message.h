#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvalith::bench {

/**
 * What identifies one sent message on the receiving side: the run it belongs to and its place in
 * that run. It travels in the message's caption, which the plugin passes through unchanged.
 */
struct Marker
{
    int run = 0; //< 0 marks the probes that find out whether a camera's path is up
    std::uint32_t seq = 0;
};

/** "bench", two digits of run, eight digits of sequence: fixed length, so stamping is in place. */
inline constexpr std::string_view kMarkerTag = "bench";
inline constexpr std::size_t kRunDigits = 2;
inline constexpr std::size_t kSeqDigits = 8;
inline constexpr std::size_t kMarkerLength = kMarkerTag.size() + kRunDigits + kSeqDigits;
inline constexpr int kProbeRun = 0;
inline constexpr int kLastRun = 99;

/** The marker at the start of the text, if the text starts with one. */
std::optional<Marker> readMarker(std::string_view text);

/** Deterministic camera ids, in the server's form: braces, upper-case digits. */
std::string cameraId(int index);

/**
 * One appliance message addressed to one camera, whose caption has been replaced by a marker
 * field that is overwritten in place before each send.
 */
class StampedMessage
{
public:
    /**
     * The sample re-addressed to the camera, its top-level caption replaced by a marker.
     * Throws std::invalid_argument when the sample does not start with the `src_uuid` prefix or
     * has no top-level caption text.
     */
    StampedMessage(std::string_view sample, std::string_view cameraId);

    /**
     * The sample re-addressed to the camera, stamped when it has a top-level caption text and
     * sent as it is otherwise (a meta message). Throws std::invalid_argument as above when the
     * sample does not start with the `src_uuid` prefix.
     */
    static StampedMessage markedIfCaptioned(std::string_view sample, std::string_view cameraId);

    /** Does nothing to a message without a marker. */
    void stamp(Marker marker);

    bool marked() const { return m_markerOffset != kUnmarked; }

    const std::string& text() const { return m_text; }

    /** Where the marker sits in the text: the same for every camera. */
    std::size_t markerOffset() const { return m_markerOffset; }

private:
    static constexpr std::size_t kUnmarked = std::string::npos;

    StampedMessage(std::string_view sample, std::string_view cameraId, bool captionRequired);

    std::string m_text;
    std::size_t m_markerOffset = kUnmarked;
};

} // namespace korvalith::bench
