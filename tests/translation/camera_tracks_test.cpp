/*
 * Checks that CameraTracks::random() gives each camera its own random UUIDs, and that
 * renewTrackBase() replaces the base alone.
 */
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include <nx/sdk/helpers/uuid_helper.h>

#include <translation/camera_tracks.h>

namespace korvalith::test {
namespace {

using nx::vms_server_plugins::analytics::sample::CameraTracks;

// The 4 that opens the third group is the version; 8, 9, A or B opening the fourth is the variant.
const std::regex kRandomUuidText(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\})");

TEST(CameraTracks, AreRandomForEachCameraAndRenewTheirBase)
{
    CameraTracks tracks = CameraTracks::random();
    const CameraTracks other = CameraTracks::random();

    EXPECT_TRUE(std::regex_match(tracks.trackBaseUuid(), kRandomUuidText)) << tracks.trackBaseUuid();
    EXPECT_NE(tracks.trackBaseUuid(), other.trackBaseUuid());
    EXPECT_EQ(tracks.counterTrackId()[6] >> 4, 4); //< A random UUID of version 4.
    EXPECT_NE(tracks.counterTrackId(), other.counterTrackId());
    EXPECT_NE(nx::sdk::UuidHelper::toStdString(tracks.counterTrackId()), tracks.trackBaseUuid());

    const std::string first = tracks.trackBaseUuid();
    // A copy, taken before the renewal, so that the last check compares with the old value.
    const auto counter = tracks.counterTrackId();
    tracks.renewTrackBase();
    EXPECT_TRUE(std::regex_match(tracks.trackBaseUuid(), kRandomUuidText)) << tracks.trackBaseUuid();
    EXPECT_NE(tracks.trackBaseUuid(), first);
    EXPECT_EQ(tracks.counterTrackId(), counter) << "the counter keeps its track";
}

} // namespace
} // namespace korvalith::test
