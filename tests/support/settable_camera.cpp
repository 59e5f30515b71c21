/*
 * Builds a track UUID from 12 fixed bytes and the id's four bytes, highest first: id 7 ends in
 * 00000007.
 */
#include "settable_camera.h"

namespace korvalith::test {

nx::sdk::Uuid fixtureTrackUuid(std::uint32_t trackId)
{
    // 0123abcd-4567-4abc-89de-f012 followed by the id.
    return nx::sdk::Uuid({0x01, 0x23, 0xAB, 0xCD, 0x45, 0x67, 0x4A, 0xBC, 0x89, 0xDE, 0xF0, 0x12,
        (std::uint8_t) (trackId >> 24), (std::uint8_t) (trackId >> 16), (std::uint8_t) (trackId >> 8),
        (std::uint8_t) trackId});
}

} // namespace korvalith::test
