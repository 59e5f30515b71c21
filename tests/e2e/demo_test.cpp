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
    const auto diagnostics = std::find(losses, lines.end(), "Diagnostic events, as the server shows them to its users:");
    ASSERT_NE(diagnostics, lines.end());
    ASSERT_LT(losses + 2, diagnostics);
    EXPECT_THAT(std::vector<std::string>(losses + 1, diagnostics - 1),
        Each(MatchesRegex("  (6A5B4C3D|1F2E3D4C)  lost the .+: (generate[A-Za-z_]+|threadFuncZeromqProcess): .+")));
    // The summary ends with what the server's users were told: the losses of both cameras, and the
    // sample whose camera id is in lower case.
    const std::vector<std::string> told(diagnostics + 1, lines.end());
    EXPECT_THAT(told, Contains(StartsWith("  6A5B4C3D  warning Packets lost: 1 packet of camera " + kCameraA)));
    EXPECT_THAT(told, Contains(StartsWith("  1F2E3D4C  warning Packets lost: 1 packet of camera " + kCameraB)));
    EXPECT_THAT(told, Contains("  engine    warning Camera id nearly matches: 1 message for camera id "
        "\"6a5b4c3d-2e1f-4a0b-9c8d-7e6f5a4b3c2d\" reached no camera: the id differs from this server's camera "
        "6A5B4C3D-2E1F-4A0B-9C8D-7E6F5A4B3C2D (another letter case). The appliance must begin each message with "
        "{\"src_uuid\":\"6A5B4C3D-2E1F-4A0B-9C8D-7E6F5A4B3C2D\", byte for byte."));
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
            file << truncatedMessage(kCameraA) << "\n";
        file << metaMessage(kCameraA, 1) << "\n";
    }
    ChildProcess demo({kToolPath, "demo", "--work-dir", workDirectory.path().string(),
        "--samples", samples.path().string()});
    ASSERT_EQ(demo.wait(kDemoTimeout), 0) << demo.errText();

    const auto lines = demo.out().lines();
    EXPECT_THAT(lines, Contains(MatchesRegex("losses +" + std::to_string(kBroken) + " +0 +" + std::to_string(kBroken))));
    EXPECT_THAT(lines, Contains(MatchesRegex("  6A5B4C3D  lost [0-9]+ more, whose \" exception: \" lines were left out")));
    // The notice, once a minute, told of the first loss only; beneath it stands the run's total,
    // so that it does not seem to contradict the table.
    const auto notice = std::find_if(lines.begin(), lines.end(),
        [](const std::string& line) { return line.rfind("  6A5B4C3D  warning Packets lost: 1 packet of ", 0) == 0; });
    ASSERT_NE(notice, lines.end());
    ASSERT_NE(notice + 1, lines.end());
    EXPECT_EQ(*(notice + 1), std::string(20, ' ') + "the server was told of 1 of the " + std::to_string(kBroken)
        + " losses of 6A5B4C3D so far: it hears of them at most once a minute");
}

} // namespace
} // namespace korvalith::test
