// `korvalith demo` as `make demo` runs it, with the sample traffic of the source tree.

#include <algorithm>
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

} // namespace
} // namespace korvalith::test
