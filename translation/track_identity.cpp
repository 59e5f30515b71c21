#include "track_identity.h"

#include <array>

#include <nx/sdk/helpers/uuid_helper.h>

namespace nx::vms_server_plugins::analytics::sample {

namespace {

constexpr std::size_t kBaseWidth = 29; //< both field width and precision of "%29.29s"
constexpr std::size_t kIdDigits = 8;
constexpr std::size_t kTextSize = kBaseWidth + kIdDigits + 1;
constexpr char kHexDigits[] = "0123456789abcdef";

using TrackUuidText = std::array<char, kTextSize>;

constexpr std::int32_t kAllOnesTrackId = -1;

// By hand rather than by snprintf, into a buffer of its own: this runs for every object of every
// message.
TrackUuidText formatTrackUuid(std::string_view trackBaseUuid, std::int32_t trackId)
{
    const std::string_view base = trackBaseUuid.substr(0, kBaseWidth);
    TrackUuidText text;
    std::size_t at = 0;
    for (; at < kBaseWidth - base.size(); ++at)
        text[at] = ' ';
    for (const char c: base)
        text[at++] = c;
    const auto bits = static_cast<std::uint32_t>(trackId);
    for (int shift = 4 * (kIdDigits - 1); shift >= 0; shift -= 4)
        text[at++] = kHexDigits[(bits >> shift) & 0xF];
    text[at] = '}';
    return text;
}

} // namespace

std::string trackUuidText(std::string_view trackBaseUuid, std::int32_t trackId)
{
    const TrackUuidText text = formatTrackUuid(trackBaseUuid, trackId);
    return std::string(text.data(), text.size());
}

nx::sdk::Uuid trackIdToTrackUuid(std::string_view trackBaseUuid, std::int32_t trackId)
{
    // Reading the text back is most of the cost of an object, and its first 29 characters, the
    // base's, change only when the camera's base does: they are read once per base and thread.
    // The id's 8 digits always read as the last 4 bytes, so every id gives the bytes of the base
    // followed by its own, or, when the base's characters do not read as 24 digits, the null
    // UUID. All-ones digits tell a base that reads as zeros from one that does not read at all.
    struct ReadBase
    {
        std::string text;
        nx::sdk::Uuid uuid;
    };
    thread_local ReadBase lastBase;
    if (trackBaseUuid != lastBase.text)
    {
        const TrackUuidText text = formatTrackUuid(trackBaseUuid, kAllOnesTrackId);
        lastBase.uuid = nx::sdk::UuidHelper::fromStdString(std::string_view(text.data(), text.size()));
        lastBase.text.assign(trackBaseUuid);
    }
    if (lastBase.uuid.isNull())
        return nx::sdk::Uuid();

    nx::sdk::Uuid::Bytes bytes = lastBase.uuid.bytes();
    auto bits = static_cast<std::uint32_t>(trackId);
    for (std::size_t i = bytes.size(); i-- > bytes.size() - sizeof(bits); bits >>= 8)
        bytes[i] = static_cast<std::uint8_t>(bits & 0xFF);
    return nx::sdk::Uuid(bytes);
}

} // namespace nx::vms_server_plugins::analytics::sample
