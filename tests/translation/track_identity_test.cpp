/*
 * Checks how a track's UUID is made from a base UUID text and a 32-bit track id. The first 29
 * characters of the base, which are the brace, the hyphens and 24 hex digits, are kept, and the id
 * follows as eight hex digits with a closing brace. The tests look at this as text, as bytes and
 * with a base that is too short.
 */
#include <string>

#include <gtest/gtest.h>

#include <nx/sdk/helpers/uuid_helper.h>

#include <translation/track_identity.h>

#include "recording_camera.h"

namespace korvalith::test {
namespace {

using namespace nx::vms_server_plugins::analytics::sample;
using nx::sdk::Uuid;
using nx::sdk::UuidHelper::toStdString;

TEST(TrackIdentity, FollowsTheDocumentedExample)
{
    // 26 is 0x1a. The base's letters keep their upper case in the text, while the id's digits are
    // lower case.
    EXPECT_EQ(trackUuidText(RecordingCamera::kTrackBase, 26), "{0123ABCD-4567-4ABC-89DE-F0120000001a}");
    EXPECT_EQ(toStdString(trackIdToTrackUuid(RecordingCamera::kTrackBase, 26), nx::sdk::UuidHelper::hyphens),
        "0123abcd-4567-4abc-89de-f0120000001a");
}

// Negative ids are written as their two's complement: -1 gives ffffffff, not a minus sign.
TEST(TrackIdentity, WritesTheIdsBitPatternAsEightHexDigits)
{
    struct Case
    {
        std::int32_t id;
        const char* digits;
    };
    for (const auto& c: {Case{0, "00000000"}, Case{-1, "ffffffff"}, Case{2147483647, "7fffffff"},
        Case{INT32_MIN, "80000000"}, Case{0x0A0B0C0D, "0a0b0c0d"}})
    {
        const std::string text = trackUuidText(RecordingCamera::kTrackBase, c.id);
        EXPECT_EQ(text, std::string("{0123ABCD-4567-4ABC-89DE-F012") + c.digits + "}");
        EXPECT_EQ(trackIdToTrackUuid(RecordingCamera::kTrackBase, c.id), fixtureTrackUuid((std::uint32_t) c.id));
    }
}

TEST(TrackIdentity, KeepsTheBasesFirstTwelveBytesWithItsVersionAndVariant)
{
    for (int draw = 0; draw < 50; ++draw)
    {
        const Uuid base = nx::sdk::UuidHelper::randomUuid();
        const Uuid other = nx::sdk::UuidHelper::randomUuid();
        const Uuid track = trackIdToTrackUuid(toStdString(base), 0x12345678);
        const Uuid otherTrack = trackIdToTrackUuid(toStdString(other), 0x12345678);
        for (int i = 0; i < 12; ++i)
            ASSERT_EQ(track[i], base[i]);
        // The id stands with its highest byte first: 0x12345678 puts 0x12 in byte 12 and 0x78 in
        // byte 15.
        EXPECT_EQ(track[12], 0x12);
        EXPECT_EQ(track[15], 0x78);
        // The upper half of byte 6 is the UUID version, 4, and the top two bits of byte 8 are the
        // variant, binary 10. Both lie within the kept bytes.
        EXPECT_EQ(track[6] >> 4, 4);
        EXPECT_EQ(track[8] >> 6, 2);
        EXPECT_NE(track, otherTrack);
        // The last four bytes depend on the id alone, so two bases differ only before them.
        for (int i = 12; i < 16; ++i)
            EXPECT_EQ(track[i], otherTrack[i]);
    }
}

// "{AB" has 3 characters, so 26 spaces go before it; with eight digits and the brace the text has
// 38 characters, as many as with a full base.
TEST(TrackIdentity, PadsAShortBaseAsTheFormatDoes)
{
    // "%29.29s" right-aligns a shorter text in 29 characters.
    EXPECT_EQ(trackUuidText("{AB", 1), std::string(26, ' ') + "{AB00000001}");
}

} // namespace
} // namespace korvalith::test
