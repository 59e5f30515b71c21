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
    const TrackUuidText text = formatTrackUuid(trackBaseUuid, trackId);
    return nx::sdk::UuidHelper::fromStdString(std::string_view(text.data(), text.size()));
}

} // namespace nx::vms_server_plugins::analytics::sample
