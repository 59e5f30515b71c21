// `korvalith demo` as `make demo` runs it, with the sample traffic of the source tree.

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "appliance_messages.h"
#include "korvalith_runs.h"

namespace korvalith::test {
namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// Leaves room for the engine's 5 s start, the replay and the release.
constexpr auto kDemoTimeout = 60s;

TEST(Demo, replaysTheSamplesShowsPacketsOfBothCamerasAndASummaryAndEndsByItself)
{
    const TempDirectory workDirectory;
    ChildProcess demo({kToolPath, "demo", "--work-dir", workDirectory.path().string()});
    ASSERT_EQ(demo.wait(kDemoTimeout), 0) << demo.errText();

    const auto lines = demo.out().lines();
    for (const auto& camera: {kCameraA, kCameraB})
        EXPECT_THAT(lines, Contains(StartsWith(camera.substr(1, 8) + " "))) << "no packet of " << camera;
    EXPECT_THAT(lines, Contains("Summary"));
    EXPECT_THAT(lines, Contains(StartsWith("messages sent")));
    EXPECT_THAT(lines, Contains(StartsWith("event packets")));
    EXPECT_THAT(lines, Contains(StartsWith("object packets")));
    // samples/losses.jsonl loses packets on purpose; each loss is named with its camera and reason.
    const auto losses = std::find_if(lines.begin(), lines.end(),
        [](const std::string& line) { return line.rfind("Losses, from the plugin's", 0) == 0; });
    ASSERT_NE(losses, lines.end());
    ASSERT_NE(losses + 1, lines.end());
    EXPECT_THAT(std::vector<std::string>(losses + 1, lines.end()),
        Each(MatchesRegex("  (6A5B4C3D|1F2E3D4C)  lost the .+: (generate[A-Za-z_]+|threadFuncZeromqProcess): .+")));
    EXPECT_TRUE(std::filesystem::exists(workDirectory.path() / kLogFileName));
}

TEST(Demo, countsTheLossesWhoseLinesTheFloodLeftOut)
{
    constexpr int kBroken = 1000; //< replayed within 8 s: over 100 a second
    const TempDirectory workDirectory;
    const TempDirectory samples;
    {
        std::ofstream file(samples.path() / "flood.jsonl");
        for (int i = 0; i < kBroken; ++i)
            file << subscriptionPrefix(kCameraA) << "\n";
        file << messageFor(kCameraA, nlohmann::ordered_json::parse(
            R"({"meta":{"metadata":{"annotations":[{"track_id":1,"class":"person","bbox":[0,0,1,1]}]}}})")) << "\n";
    }
    ChildProcess demo({kToolPath, "demo", "--work-dir", workDirectory.path().string(),
        "--samples", samples.path().string()});
    ASSERT_EQ(demo.wait(kDemoTimeout), 0) << demo.errText();

    const auto lines = demo.out().lines();
    EXPECT_THAT(lines, Contains(MatchesRegex("losses +" + std::to_string(kBroken) + " +0 +" + std::to_string(kBroken))));
    EXPECT_THAT(lines, Contains(MatchesRegex("  6A5B4C3D  lost [0-9]+ more, whose \" exception: \" lines were left out")));
}

} // namespace
} // namespace korvalith::test
